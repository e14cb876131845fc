// SPDX-License-Identifier: LGPL-2.1-or-later
#include "big5/big5.h"

// Turns Big5 bytes into UTF-8 without dropping any: big5ToUtf8 repeats big5Step, which takes a
// pair only when big5Decode knows it, and appendUtf8 encodes each result.
Big5Step big5Step(const unsigned char* bytes, size_t size) {
  const unsigned char c = bytes[0];
  if (c < 0x80) return {c, 1, false};
  if (size > 1 && isBig5Lead(c) && isBig5Trail(bytes[1])) {
    const char32_t point = big5Decode(c, bytes[1]);
    if (point) return {point, 2, false};
  }
  // Only one byte is consumed even after a valid lead, so the byte that failed as its trail is
  // read afresh in the next step.
  return {kRawBytePlane + c, 1, true};
}

void appendUtf8(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    // Raw bytes land here: 0xFF becomes 0xF00FF, written F3 B0 83 BF.
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

size_t big5ToUtf8(const char* bytes, size_t size, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t raw = 0;
  for (size_t i = 0; i < size;) {
    const Big5Step step = big5Step(p + i, size - i);
    appendUtf8(step.point, out);
    raw += step.raw;
    // The length is at least 1, so the loop ends, and i < size keeps big5Step's size above 0.
    i += static_cast<size_t>(step.length);
  }
  return raw;
}
