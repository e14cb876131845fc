// SPDX-License-Identifier: LGPL-2.1-or-later
// big5maketable: writes the Big5 table that big5.cpp serves as C++ source,
// from code page 950 as ICU's "windows-950" converter has it, so that the
// programs carry the table and need no ICU when they run.
//   big5maketable OUTPUT
#include <unicode/ucnv.h>

#include <cstdio>

#include "big5/big5.h"

namespace {

// The code point of a pair that survives the round trip, else 0.
char32_t roundTrip(UConverter* converter, int lead, int trail) {
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  UChar units[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t count = ucnv_toUChars(converter, units, 8, pair, 2, &status);
  if (U_FAILURE(status) || count < 1 || count > 2) return 0;
  char32_t point = units[0];
  if (count == 2) {
    if (!U16_IS_LEAD(units[0]) || !U16_IS_TRAIL(units[1])) return 0;
    point = U16_GET_SUPPLEMENTARY(units[0], units[1]);
  } else if (U16_IS_SURROGATE(units[0])) {
    return 0;
  }
  if (point == 0xFFFD || point < 0x80) return 0;
  char again[8];
  status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(converter, again, 8, units, count, &status);
  if (U_FAILURE(status) || length != 2 || again[0] != pair[0] || again[1] != pair[1]) return 0;
  return point;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: big5maketable OUTPUT\n");
    return 2;
  }
  // The converter name that the editor's Qt names too, so both see one table.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-950", &status);
  if (U_FAILURE(status) || !converter) {
    std::fprintf(stderr, "big5maketable: no windows-950 converter: %s\n", u_errorName(status));
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Made by big5maketable from ICU's windows-950: the code point of each\n"
               "// pair, by pairIndex, 0 for none.\n"
               "const char32_t kBig5Points[kBig5Pairs] = {\n");
  int column = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (!isBig5Trail(static_cast<unsigned char>(trail))) continue;
      std::fprintf(out, "%s0x%X,", column == 0 ? "" : " ",
                   static_cast<unsigned>(roundTrip(converter, lead, trail)));
      if (++column == 12) {
        std::fputc('\n', out);
        column = 0;
      }
    }
  }
  std::fprintf(out, "%s};\n", column == 0 ? "" : "\n");
  ucnv_close(converter);
  return std::fclose(out) == 0 ? 0 : 1;
}
