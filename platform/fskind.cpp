// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/fskind.h"

#if defined(__linux__)
#include <sys/vfs.h>
#endif

bool isOnPseudoFileSystem(HFILE file) {
#if defined(__linux__)
  struct statfs fs;
  if (fstatfs(file, &fs) != 0) return false;
  // The values of <linux/magic.h>, spelled out so that an older header
  // does not leave one out.
  switch (static_cast<unsigned long>(fs.f_type) & 0xffffffffUL) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x7655821:   // resctrl
    case 0x1cd1:      // devpts
    case 0x6165676c:  // pstore
    case 0xde5e81e4:  // efivarfs
    case 0xf97cff8c:  // selinuxfs
    case 0x43415d53:  // smackfs
    case 0x42494e4d:  // binfmt_misc
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0xcafe4a11:  // bpf
    case 0x6e736673:  // nsfs
    case 0x9fa2:      // usbdevfs
    case 0x19800202:  // mqueue
      return true;
    default: return false;
  }
#else
  (void)file;
  return false;
#endif
}
