// SPDX-License-Identifier: LGPL-2.1-or-later
// Big5 bytes against the memo's UTF-16 text on Windows, through the
// system's code page 950 as big5/ reads it (the table file names cross by).
//
// The controls are the W ones, so the text shows on any Windows locale and
// the user's input method types Unicode into it; code page 950 is only
// used here, at the boundary. As on Linux the round trip is lossless: a
// pair decodes to its character only when encoding that character again
// gives the same two bytes; every other byte above 0x7F, and the control
// bytes an edit control would not keep, become the private code point
// U+F0000 plus the byte (a surrogate pair) and encode back to that byte.
#pragma once

#include <string>
#include <string_view>

// The character of a Big5 pair, or 0 when it has none that encodes back to
// the same pair.
wchar_t big5Pair(unsigned char lead, unsigned char trail);

// Big5 bytes (lines separated by CR LF) as the memo's text.
std::wstring wideOfBig5(std::string_view bytes);
// The memo's text as Big5 bytes; unencodable, when given, gets each
// character Big5 cannot hold once (UTF-8), written as "?".
std::string big5OfWide(std::wstring_view text, std::string* unencodable);
std::string utf8OfWide(std::wstring_view text);
std::wstring wideOfUtf8(std::string_view text);

// Caret positions: the control counts UTF-16 units (a Chinese character 1,
// CR LF 2), the system Big5 bytes.
int offsetOfUnits(std::wstring_view text, size_t units);
size_t unitsOfOffset(std::wstring_view text, long long offset);
