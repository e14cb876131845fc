// qsinst: copies the input method module and the flag library from the
// install directory into the system directory, then registers the module.
// Prints nothing, ignores its arguments; the exit status is the
// registration's result (see README: the low 8 bits of the handle).
#include <cstdio>

#include "platform/files.h"
#include "install/layout.h"
#include "platform/imm.h"
#include "platform/paths.h"

int main() {
  char system[1024] = "";
  // A system directory that does not fit leaves the buffer empty; going on
  // would copy into the root of the drive instead.
  const unsigned length = GetSystemDirectoryA(system, sizeof system);
  if (length == 0 || length >= sizeof system) return 0;

  char target[1100];
  if (std::snprintf(target, sizeof target, "%s\\qs32.ime", system) <
      static_cast<int>(sizeof target))
    CopyFileA("c:\\qisong\\qs32.ime", target, false);
  if (std::snprintf(target, sizeof target, "%s\\qs32zd.dll", system) <
      static_cast<int>(sizeof target))
    CopyFileA("c:\\qisong\\qs32zd.dll", target, false);

  return static_cast<int>(ImmInstallIMEA(kImeFileName, kLayoutText));
}
