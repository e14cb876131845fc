// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/zdnotify.h"

#include <cstdio>

#include "layout/layout.h"
#include "platform/librarytrial.h"

HMODULE hZdLib = nullptr;
SetZDchanged pSetZDchanged = nullptr;

void bindZdLibrary(const char* systemDir) {
  char path[300];
  std::snprintf(path, sizeof path, "%s\\%s", systemDir, kFlagLibraryName);
  HMODULE library = loadLibraryAfterTrial(path);
  if (!library) library = loadLibraryAfterTrial(kFlagLibraryName);
  if (!library) return;
  hZdLib = library;
  pSetZDchanged = reinterpret_cast<SetZDchanged>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
}

void notifyZdChanged() {
  if (pSetZDchanged) pSetZDchanged(1);
}

void releaseZdLibrary() {
  if (hZdLib) FreeLibrary(hZdLib);
  hZdLib = nullptr;
  pSetZDchanged = nullptr;
}
