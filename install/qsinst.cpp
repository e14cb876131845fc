// qsinst: copies the input method module and the flag library from the
// install directory into the system directory, then registers the module.
// Prints nothing, ignores its arguments; the exit status is the
// registration's result (see README: the low 8 bits of the handle).
#include <string>

#include "layout/layout.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/imm.h"

int main() {
  // A system directory that does not fit reads as none; going on would copy
  // into the root of the drive instead.
  const std::string system = systemDirectory();
  if (system.empty()) return 0;

  for (const char* name : {kImeFileName, kFlagLibraryName}) {
    const chars source = installFile('c', name);
    CopyFileA(source.text(), (system + "\\" + name).c_str(), false);
  }

  return static_cast<int>(ImmInstallIMEA(kImeFileName, kLayoutText));
}
