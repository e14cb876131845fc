// SPDX-License-Identifier: LGPL-2.1-or-later
// qsinst: copies the input method module and the flag library from the
// install directory into the system directory, then registers the module.
// Prints nothing, ignores its arguments; the exit status is the
// registration's result (see man/qsinst.1: the low 8 bits of the handle). Only
// "--version" as the one argument prints the version and does nothing else.
#include <cstdio>
#include <cstring>
#include <string>

#include "layout/layout.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/safepath.h"
#include "platform/version.h"
#include "registration/imm.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return printVersion("qsinst", stdout) ? 0 : 1;
  // A system directory that does not fit reads as none; going on would copy
  // into the root of the drive instead.
  const std::string system = systemDirectory();
  if (system.empty()) return 0;

  for (const char* name : {kImeFileName, kFlagLibraryName}) {
    const chars source = installFile('c', name);
    // A file another user could have put into a shared install directory,
    // or could change, is not copied: the copy would be this user's own and
    // its code would run as this user. The run goes on, as after a copy
    // that failed.
    if (!isSafeFromOtherUsers(hostPath(source.text()))) continue;
    CopyFileA(source.text(), (system + "\\" + name).c_str(), false);
  }

  return static_cast<int>(ImmInstallIMEA(kImeFileName, kLayoutText));
}
