// SPDX-License-Identifier: LGPL-2.1-or-later
#include "layout/slotnames.h"

#include <string>

namespace {

// (slot - 1) / 10, truncated toward zero: 0, 1 or 2 for real slots.
int group4slot(int slot) { return (slot - 1) / 10; }

// "qs", "py" or "ib"; "qs" for any group but 1 and 2.
const char* tag4slot(int slot) {
  switch (group4slot(slot)) {
    case 1: return "py";
    case 2: return "ib";
    default: return "qs";
  }
}

char digit4slot(int slot) {
  // The second modulo keeps the index in 0 to 9 for negative slots: -3 gives -3, then 7.
  const int index = ((slot % 10) + 10) % 10;
  return "0123456789"[index];
}

std::string installPath(char drive) { return std::string(1, drive) + ":\\" + kInstallFolder; }

chars slotFile(int slot, char drive, const char* extension) {
  const std::string name =
      installPath(drive) + "\\lkt-" + tag4slot(slot) + digit4slot(slot) + extension;
  return chars(name.c_str());
}

}  // namespace

chars installDirectory(char drive) { return chars(installPath(drive).c_str()); }

chars installFile(char drive, const char* name) {
  return chars((installPath(drive) + "\\" + name).c_str());
}

chars ifn4slot(int slot, char drive) { return slotFile(slot, drive, ".txt"); }

chars ofn4slot(int slot, char drive) { return slotFile(slot, drive, ".zd"); }

chars id4slot(int slot) {
  const std::string id = std::string("d") + tag4slot(slot);
  return chars(id.c_str());
}

char order4slot(int slot) {
  // Slot 21 is group 2 and gives '3'; slot 31 would give '4', so it becomes '1', matching
  // tag4slot's "qs".
  const int code = '0' + group4slot(slot) + 1;
  return (code >= '1' && code <= '3') ? static_cast<char>(code) : '1';
}

chars ini4drive(char drive) { return installFile(drive, kSettingsFileName); }
