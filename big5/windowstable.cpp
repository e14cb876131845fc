// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows table: the system's code page 950, as the platform layer
// reads it for file names too.
#include "big5/big5.h"
#include "platform/codepage950.h"

char32_t big5Decode(unsigned char lead, unsigned char trail) {
  return codePage950Decode(lead, trail);
}

uint16_t big5Encode(char32_t point) {
  return point < 0x10000 ? codePage950Encode(static_cast<char16_t>(point)) : 0;
}
