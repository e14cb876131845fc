#include "ime/changeflag.h"

#include <string>

#include "layout/layout.h"
#include "platform/paths.h"

ChangeFlag::ChangeFlag() { bind(); }

ChangeFlag::~ChangeFlag() {
  if (library_) FreeLibrary(library_);
}

bool ChangeFlag::bind() {
  if (bound()) return true;
  // The system directory's copy first, as the editor binds it.
  const std::string system = systemDirectory();
  HMODULE library = nullptr;
  if (!system.empty()) library = LoadLibraryA((system + "\\" + kFlagLibraryName).c_str());
  if (!library) library = LoadLibraryA(kFlagLibraryName);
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
