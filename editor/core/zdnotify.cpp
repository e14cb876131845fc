// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/zdnotify.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "layout/layout.h"
#include "platform/librarytrial.h"

HMODULE hZdLib = nullptr;
SetZDchanged pSetZDchanged = nullptr;

namespace {

// The name the loaded library was found by, for the helper that raises its flag.
std::string boundName;

}  // namespace

void bindZdLibrary(const char* systemDir) {
  char path[300];
  std::snprintf(path, sizeof path, "%s\\%s", systemDir, kFlagLibraryName);
  // One limit for both tries: the bare name's search meets the system
  // directory's file again, and a library that hangs must not cost twice.
  const auto start = std::chrono::steady_clock::now();
  const char* name = path;
  HMODULE library = loadLibraryAfterTrial(name);
  if (!library) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    name = kFlagLibraryName;
    if (spent < kTrialMilliseconds)
      library = loadLibraryAfterTrial(name, static_cast<int>(kTrialMilliseconds - spent));
  }
  if (!library) return;
  hZdLib = library;
  boundName = name;
  pSetZDchanged = reinterpret_cast<SetZDchanged>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
}

void notifyZdChanged() {
  // In the helper's process: a library that crashes or hangs at the call
  // takes no unsaved text with it.
  if (pSetZDchanged) raiseFlagInTrial(boundName.c_str());
}

void releaseZdLibrary() {
  if (hZdLib) FreeLibrary(hZdLib);
  hZdLib = nullptr;
  pSetZDchanged = nullptr;
  boundName.clear();
}
