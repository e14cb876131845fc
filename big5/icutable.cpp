// SPDX-License-Identifier: LGPL-2.1-or-later
// The Linux table: ICU's converter's, read out at build time by
// big5maketable, so that no program needs ICU when it runs.
#include <vector>

#include "big5/big5.h"

namespace {

// The pairs in order: 126 lead bytes, each with 157 trail bytes.
constexpr int kBig5Pairs = 126 * 157;
constexpr int pairIndex(int lead, int trail) {
  return (lead - 0x81) * 157 + (trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63);
}

#include "big5table.inc"

// Every two-byte Big5 character that survives a round trip, both ways.
struct Big5Table {
  std::vector<char32_t> decode = std::vector<char32_t>(65536, 0);  // pair -> code point, 0: none
  std::vector<uint16_t> encode = std::vector<uint16_t>(65536, 0);  // BMP code point -> pair

  Big5Table() {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (!isBig5Trail(static_cast<unsigned char>(trail))) continue;
        const char32_t point = kBig5Points[pairIndex(lead, trail)];
        if (!point) continue;
        const uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
        decode[code] = point;
        if (point < 0x10000) encode[point] = code;
      }
    }
  }
};

const Big5Table& table() {
  static const Big5Table instance;
  return instance;
}

}  // namespace

char32_t big5Decode(unsigned char lead, unsigned char trail) {
  return table().decode[(lead << 8) | trail];
}

uint16_t big5Encode(char32_t point) { return point < 0x10000 ? table().encode[point] : 0; }
