// SPDX-License-Identifier: LGPL-2.1-or-later
// The editor's binding of qs32zd.dll on Windows: loaded from the system
// directory it is given, ordinal 2 bound, and every notification raises
// the flag that ordinal 1 reads.
#include <string>

#include "editor/core/zdnotify.h"
#include "platform/files.h"
#include "platform/library.h"
#include "tests/windows/support.h"

namespace {

using IsZDchanged = int(__stdcall*)();

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // A system directory of the test's own, holding a copy of the library.
  const std::string system = windowsPath(argv[2]);
  const std::string library = system + "\\qs32zd.dll";
  CHECK("copy the library", CopyFileA(windowsPath(argv[1]).c_str(), library.c_str(), false));

  bindZdLibrary(system.c_str());
  CHECK("loaded", hZdLib != nullptr);
  CHECK("ordinal 2 bound", pSetZDchanged != nullptr);
  const auto isChanged = reinterpret_cast<IsZDchanged>(GetProcAddress(hZdLib, MAKEINTRESOURCEA(1)));
  CHECK("ordinal 1", isChanged != nullptr);
  if (!hZdLib || !pSetZDchanged || !isChanged) return checkResult("notify_test");

  CHECK("before any build", isChanged() == 0);
  notifyZdChanged();
  CHECK("after a build", isChanged() == 1);
  // Many calls of the bound entry: a wrong calling convention would have
  // moved the stack by now.
  for (int i = 0; i < 10000; ++i) pSetZDchanged(1);
  CHECK("after many calls", isChanged() == 1);
  releaseZdLibrary();
  CHECK("released", hZdLib == nullptr && pSetZDchanged == nullptr);
  DeleteFileA(library.c_str());
  return checkResult("notify_test");
}
