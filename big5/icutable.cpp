// SPDX-License-Identifier: LGPL-2.1-or-later
// The Linux table: ICU's converter.
#include <unicode/ucnv.h>

#include <vector>

#include "big5/big5.h"

namespace {

// Every two-byte Big5 character that survives a round trip, both ways.
struct Big5Table {
  std::vector<char32_t> decode = std::vector<char32_t>(65536, 0);  // pair -> code point, 0: none
  std::vector<uint16_t> encode = std::vector<uint16_t>(65536, 0);  // BMP code point -> pair

  Big5Table() {
    // The converter name that the editor's Qt names too, so both see one table.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-950", &status);
    if (U_FAILURE(status) || !converter) return;  // then nothing decodes; every byte stays raw
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (!isBig5Trail(static_cast<unsigned char>(trail))) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar units[8];
        status = U_ZERO_ERROR;
        const int32_t count = ucnv_toUChars(converter, units, 8, pair, 2, &status);
        if (U_FAILURE(status) || count < 1 || count > 2) continue;
        char32_t point = units[0];
        if (count == 2) {
          if (!U16_IS_LEAD(units[0]) || !U16_IS_TRAIL(units[1])) continue;
          point = U16_GET_SUPPLEMENTARY(units[0], units[1]);
        } else if (U16_IS_SURROGATE(units[0])) {
          continue;
        }
        if (point == 0xFFFD || point < 0x80) continue;
        char again[8];
        status = U_ZERO_ERROR;
        const int32_t length = ucnv_fromUChars(converter, again, 8, units, count, &status);
        if (U_FAILURE(status) || length != 2 || again[0] != pair[0] || again[1] != pair[1])
          continue;
        const uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
        decode[code] = point;
        if (point < 0x10000) encode[point] = code;
      }
    }
    ucnv_close(converter);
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
