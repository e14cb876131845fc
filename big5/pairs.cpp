// SPDX-License-Identifier: LGPL-2.1-or-later
// big5pairs: prints every Big5 pair that has a character, one line each:
// the pair and the code point in hexadecimal ("A440 4E00"). The Windows
// tests compare the system's code page 950 with it.
#include <cstdio>

#include "big5/big5.h"

int main() {
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (const char32_t point =
              big5Decode(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))
        std::printf("%02X%02X %04X\n", lead, trail, static_cast<unsigned>(point));
  return 0;
}
