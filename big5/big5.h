// SPDX-License-Identifier: LGPL-2.1-or-later
// Big5 (code page 950) against Unicode, one table for every program that
// shows or commits Big5 text, so the editor shows what the input method
// types.
//
// A pair decodes only when it is a two-byte Big5 character that encodes back
// to the same two bytes (code page 950 as ICU's "windows-950" converter has
// it); the pairs of the other characters that map to the same code point,
// and every other byte, have no character. A lossless reader gives such a
// byte the private code point kRawBytePlane plus the byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The private code point that stands for an undecodable byte.
constexpr char32_t kRawBytePlane = 0xF0000;

inline bool isBig5Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isBig5Trail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}

// The code point of the pair lead, trail, or 0 when it has none. The first
// call builds the tables (a few milliseconds); every call is thread-safe.
char32_t big5Decode(unsigned char lead, unsigned char trail);
// The pair (lead << 8 | trail) of a code point, or 0 when Big5 cannot hold it.
uint16_t big5Encode(char32_t point);

// One step of a lossless decode: the character at bytes[0..size) and how many
// bytes it took (1 or 2). ASCII stands for itself; a pair without a character
// and any other byte give kRawBytePlane plus the byte. size must be > 0.
struct Big5Step {
  char32_t point;
  int length;
  bool raw;  // point is kRawBytePlane plus a byte
};
Big5Step big5Step(const unsigned char* bytes, size_t size);

// Appends the UTF-8 of bytes to out, losslessly (raw bytes as their private
// code points). Returns the number of raw bytes: 0 when every byte decoded.
size_t big5ToUtf8(const char* bytes, size_t size, std::string& out);

// Appends the UTF-8 of one code point.
void appendUtf8(char32_t point, std::string& out);
