// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/chars.h"

#include <gtest/gtest.h>

TEST(Chars, StartsWithoutBuffer) {
  chars s;
  EXPECT_EQ(s.text(), nullptr);
  EXPECT_TRUE(s.isempty());
  // Null and empty text must not allocate: text() stays null until there is something to hold.
  s.assign(nullptr);
  s.append(nullptr);
  s.append("");
  EXPECT_EQ(s.text(), nullptr);
  s.clear();
  EXPECT_EQ(s.text(), nullptr);
}

TEST(Chars, GrowsExactly) {
  chars s("abc");
  EXPECT_STREQ(s.text(), "abc");
  EXPECT_EQ(s.capacity(), 4);
  s.append("de");  // 2 + 3 + 3
  EXPECT_STREQ(s.text(), "abcde");
  EXPECT_EQ(s.capacity(), 8);
  // Growth goes by added length + 3 + old length, not by need: "abcdef" with its NUL takes 7 bytes
  // and would fit in 8, yet the capacity becomes 9.
  s.append("f");  // 1 + 3 + 5 = 9
  EXPECT_EQ(s.capacity(), 9);
  s.assign("xy");  // fits: no change of capacity
  EXPECT_STREQ(s.text(), "xy");
  EXPECT_EQ(s.capacity(), 9);

  chars fresh;
  fresh.append("ab");  // from the empty text: 2 + 3 + 0
  EXPECT_STREQ(fresh.text(), "ab");
  EXPECT_EQ(fresh.capacity(), 5);
  chars reserved;
  // Reserving gives an empty string where text() was null before.
  reserved.reserve(10);
  EXPECT_STREQ(reserved.text(), "");
  EXPECT_EQ(reserved.capacity(), 10);
}

TEST(Chars, ClearKeepsTheBuffer) {
  chars s("hello");
  const char* buffer = s.text();
  s.clear();
  EXPECT_EQ(s.text(), buffer);
  EXPECT_TRUE(s.isempty());
  EXPECT_EQ(s.capacity(), 6);
}

TEST(Chars, AssignFromItsOwnText) {
  chars s("abcdef");
  // The source lies inside the buffer being overwritten, so assign must cope with overlap and not
  // lose the old text first.
  s.assign(s.text() + 2);
  EXPECT_STREQ(s.text(), "cdef");
}

TEST(Chars, MovesOwnership) {
  chars a("abc");
  chars b(std::move(a));
  EXPECT_EQ(a.text(), nullptr);
  EXPECT_STREQ(b.text(), "abc");
  chars c("x");
  // Here the target already owns a buffer, unlike in the move construction above.
  c = std::move(b);
  EXPECT_STREQ(c.text(), "abc");
}
