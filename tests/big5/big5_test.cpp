// SPDX-License-Identifier: LGPL-2.1-or-later
#include "big5/big5.h"

#include <gtest/gtest.h>

#include <string>

// Checks the table from three sides: chosen pairs in both directions, a walk over all two-byte
// values, and the conversion of whole strings to UTF-8. In both directions a result of 0 means
// that there is no counterpart.
TEST(Big5, Pairs) {
  static const struct {
    const char* name;
    unsigned char lead, trail;
    char32_t point;
  } cases[] = {
      {"first character", 0xA4, 0x40, U'一'},
      {"家", 0xAE, 0x61, U'家'},
      {"euro sign of code page 950", 0xA3, 0xE1, U'€'},
      {"user-defined area", 0xFA, 0x40, 0xE000},
      {"unassigned", 0xA3, 0xC0, 0},
      {"second pair of 十 (A451)", 0xA2, 0xCC, 0},
      {"兀's second pair has a code point of its own", 0xC9, 0x4A, 0xFA0C},
      {"not a trail byte", 0xA4, 0x7F, 0},
      {"not a lead byte", 0x80, 0x40, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(big5Decode(c.lead, c.trail), c.point) << c.name;
  EXPECT_EQ(big5Encode(U'一'), 0xA440);
  EXPECT_EQ(big5Encode(U'十'), 0xA451);
  EXPECT_EQ(big5Encode(U'é'), 0);
  EXPECT_EQ(big5Encode(U'\U00020000'), 0);
}

TEST(Big5, EveryDecodedPairEncodesBack) {
  int decoded = 0;
  for (int lead = 0; lead < 256; ++lead)
    for (int trail = 0; trail < 256; ++trail)
      if (const char32_t point = big5Decode(lead, trail)) {
        // Counted so that the test cannot pass on a table that decodes next to nothing.
        ++decoded;
        EXPECT_EQ(big5Encode(point), (lead << 8) | trail);
      }
  EXPECT_GT(decoded, 19000);
}

TEST(Big5, ToUtf8CountsWhatDoesNotDecode) {
  static const struct {
    const char* name;
    std::string big5;
    std::string utf8;
    // Counts bytes, not pairs, so an unassigned pair gives 2. Each such byte comes out as the code
    // point 0xF0000 plus its value: AE becomes U+F00AE, which is F3 B0 82 AE in UTF-8.
    size_t raw;
  } cases[] = {
      {"ascii", "ka1", "ka1", 0},
      {"pairs", "\xa5\x78\xc6\x57", "台灣", 0},
      {"lone lead byte at the end", "a\xae", "a\xf3\xb0\x82\xae", 1},
      {"lead byte before a blank", "\xae ", "\xf3\xb0\x82\xae ", 1},
      {"unassigned pair", "\xa3\xc0", "\xf3\xb0\x82\xa3\xf3\xb0\x83\x80", 2},
  };
  for (const auto& c : cases) {
    // The "<" must still be there afterwards: big5ToUtf8 appends to out and does not clear it.
    std::string out = "<";
    EXPECT_EQ(big5ToUtf8(c.big5.data(), c.big5.size(), out), c.raw) << c.name;
    EXPECT_EQ(out, "<" + c.utf8) << c.name;
  }
}
