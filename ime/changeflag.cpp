#include "ime/changeflag.h"

#include <cstdio>

#include "platform/paths.h"

ChangeFlag::ChangeFlag() { bind(); }

ChangeFlag::~ChangeFlag() {
  if (library_) FreeLibrary(library_);
}

bool ChangeFlag::bind() {
  if (bound()) return true;
  char system[1024];
  const unsigned length = GetSystemDirectoryA(system, sizeof system);
  HMODULE library = nullptr;
  if (length > 0 && length < sizeof system) {
    char path[1100];
    std::snprintf(path, sizeof path, "%s\\qs32zd.dll", system);
    library = LoadLibraryA(path);
  }
  if (!library) library = LoadLibraryA("qs32zd.dll");
  if (!library) return false;
  const auto read = reinterpret_cast<Read>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  const auto write = reinterpret_cast<Write>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
  if (!read || !write) {
    FreeLibrary(library);
    return false;
  }
  library_ = library;
  read_ = read;
  write_ = write;
  return true;
}

bool ChangeFlag::takeRaised() {
  if (!bound() || read_() == 0) return false;
  write_(0);
  return true;
}
