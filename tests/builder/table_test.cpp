// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "builder/wlkt8.h"

// Fills an entry table directly and reads back its count, numbers, capacity and order code. A
// refused store returns 0 and leaves no gap: the entry after it takes the next number. Clearing
// starts the numbers at 0 again and can raise the capacity but does not lower it.
TEST(EntryTable, NumbersRunWithoutGaps) {
  wlkt8_ table;
  EXPECT_EQ(table.store("a", "x"), 1);
  EXPECT_EQ(table.store(std::string(33, 'k').c_str(), "x"), 0);  // takes no number
  EXPECT_EQ(table.store("b", "y"), 1);
  EXPECT_EQ(table.store("b", "y"), 1);  // duplicates are kept
  ASSERT_EQ(table.count(), 3);
  EXPECT_EQ(table.at(0).number, 0);
  EXPECT_EQ(table.at(1).number, 1);
  EXPECT_EQ(table.at(2).number, 2);
  EXPECT_STREQ(table.at(2).key(), "b");
  EXPECT_STREQ(table.at(2).output(), "y");
  // The block is key, NUL, output, NUL.
  EXPECT_EQ(std::memcmp(table.at(1).text, "b\0y\0", 4), 0);
}

TEST(EntryTable, ResetStartsNumbersAgainAndKeepsCapacity) {
  wlkt8_ table;
  for (int i = 0; i < 40; ++i) table.store("k", "o");
  EXPECT_EQ(table.capacity(), 64);
  table.clear(0);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.capacity(), 64);
  table.store("k", "o");
  EXPECT_EQ(table.at(0).number, 0);
  table.clear(100);
  EXPECT_EQ(table.capacity(), 100);
  table.clear(50);
  EXPECT_EQ(table.capacity(), 100);
}

TEST(EntryTable, GrowsByTheRule) {
  wlkt8_ table;
  // Capacity doubles from 16 up to 1024, then grows by a tenth, rounded down: 1024 + 102 = 1126,
  // 1126 + 112 = 1238, 1238 + 123 = 1361, 1361 + 136 = 1497.
  static const struct {
    int entries, capacity;
  } steps[] = {{1, 16},      {16, 16},     {17, 32},     {512, 512},   {513, 1024},
               {1024, 1024}, {1025, 1126}, {1127, 1238}, {1239, 1361}, {1362, 1497}};
  int stored = 0;
  for (const auto& step : steps) {
    while (stored < step.entries) stored += table.store("k", "o");
    EXPECT_EQ(table.capacity(), step.capacity) << step.entries << " entries";
  }
}

TEST(EntryTable, OrderCode) {
  wlkt8_ table;
  EXPECT_EQ(table.order(), 1);  // the byte 1, not '1'
  // A code outside '1' to '3' gives '1', not the code set before: '4' comes right after '3' here.
  static const struct {
    char given, kept;
  } cases[] = {{'1', '1'}, {'2', '2'}, {'3', '3'}, {'4', '1'}, {'0', '1'}, {0, '1'}, {'q', '1'}};
  for (const auto& c : cases) {
    table.setorder(c.given);
    EXPECT_EQ(table.order(), c.kept) << int(c.given);
  }
}
