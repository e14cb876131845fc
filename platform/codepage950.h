// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows build's code page 950, read once from the system's own
// conversion: the one table that big5/ decodes with there and that file
// names cross to the system through, so a Big5 name means the same file on
// any Windows locale. Windows only (on Linux big5/ reads ICU's table).
//
// A pair has a character only when it is one UTF-16 unit of 0x80 or more
// that encodes back to the same two bytes; the other pairs that map to the
// same character, and every other byte, have none.
#pragma once

#include <cstdint>
#include <string>

// The character of the pair lead, trail, or 0 when it has none. The first
// call builds the table; every call is thread-safe.
char16_t codePage950Decode(unsigned char lead, unsigned char trail);
// The pair (lead << 8 | trail) of a character, or 0 when Big5 cannot hold it.
uint16_t codePage950Encode(char16_t unit);

// A Big5 name as UTF-16: ASCII stands for itself, a pair for its
// character. False for a name with any other byte: it names no file.
bool wideOfBig5Name(const char* name, std::u16string* wide);
// A name from the system as Big5. False when a character of it has no
// Big5 pair: the name cannot be given to a program that works in Big5.
bool big5OfWideName(const char16_t* wide, size_t length, std::string* name);
