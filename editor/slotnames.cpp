/*
 * Derives file names, tags and order characters from a slot number. Slots go in tens: group4slot
 * picks the ten, which selects the tag, and the last decimal digit tells slots within it apart.
 */
#include "editor/slotnames.h"

#include "platform/paths.h"

namespace {

// Names are templates with single characters replaced in place.
constexpr int kTagAt = 14;
constexpr int kDigitAt = 16;

// The second modulo keeps the index in 0 to 9 for negative slots: -3 gives -3, then 7.
char digit4slot(int slot) {
  const int index = ((slot % 10) + 10) % 10;
  return "0123456789"[index];
}

// Slot 12 on drive d turns the text pattern into d:\qisong\lkt-py2.txt. A pattern must keep its
// tag and digit at the fixed places.
chars fromTemplate(const char* pattern, int slot, char drive) {
  chars name(pattern);
  char* text = name.text();
  const char* tag = tag4slot(slot);
  text[0] = drive;
  text[kTagAt] = tag[0];
  text[kTagAt + 1] = tag[1];
  text[kDigitAt] = digit4slot(slot);
  return name;
}

}  // namespace

// Slots 1 to 10 give 0 and 11 to 20 give 1, so slot 10 ends its group with digit 0.
int group4slot(int slot) { return (slot - 1) / 10; }

const char* tag4slot(int slot) {
  switch (group4slot(slot)) {
    case 1: return "py";
    case 2: return "ib";
    default: return "qs";
  }
}

chars ifn4slot(int slot, char drive) { return fromTemplate("c:\\qisong\\lkt-qs0.txt", slot, drive); }

chars ofn4slot(int slot, char drive) { return fromTemplate("c:\\qisong\\lkt-qs0.zd", slot, drive); }

chars id4slot(int slot) {
  chars id("dqs");
  const char* tag = tag4slot(slot);
  id.text()[1] = tag[0];
  id.text()[2] = tag[1];
  return id;
}

char order4slot(int slot) {
  const int code = '0' + group4slot(slot) + 1;
  return (code >= '1' && code <= '3') ? static_cast<char>(code) : '1';
}

chars ini4drive(char drive) {
  chars name("c:\\qisong\\lktv4.ini");
  name.text()[0] = drive;
  return name;
}

char systemDriveLetter() {
  char directory[1024];
  const unsigned length = GetSystemDirectoryA(directory, sizeof directory);
  return (length > 0 && length < sizeof directory) ? directory[0] : 'C';
}
