#include "editor/zdnotify.h"

#include <cstdio>

HMODULE hZdLib = nullptr;
SetZDchanged pSetZDchanged = nullptr;

void bindZdLibrary(const char* systemDir) {
  char path[300];
  std::snprintf(path, sizeof path, "%s\\qs32zd.dll", systemDir);
  HMODULE library = LoadLibraryA(path);
  if (!library) library = LoadLibraryA("qs32zd.dll");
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
