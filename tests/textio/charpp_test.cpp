// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/charpp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> columnsOf(const charpp& list, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(list.at(i));
  return out;
}

}  // namespace

TEST(CharppSplit, Columns) {
  using V = std::vector<std::string>;
  static const struct {
    const char* name;
    std::string line;
    int maxcols;
    V columns;
  } cases[] = {
      {"two words", "key output", 3, {"key", "output"}},
      {"blanks, tab, CR LF", "  \tkey\toutput\r\n", 3, {"key", "output"}},
      {"third column is the rest", "a b c d", 3, {"a", "b", "c d"}},
      {"third column keeps trailing blanks", "a b c d   ", 3, {"a", "b", "c d   "}},
      {"lone CR separates", "a\rb", 3, {"a", "b"}},
      {"lone LF separates", "a\nb", 3, {"a", "b"}},
      {"one word with blanks around", "  word  ", 3, {"word"}},
      {"Big5 full-width space is no blank",
       "\xa7\x41\xa1\x40\xa6\x6e",
       3,
       {"\xa7\x41\xa1\x40\xa6\x6e"}},
      {"maxcols 1 keeps the line", "a b", 1, {"a b"}},
      {"runs of blanks separate once", "a \t  b", 3, {"a", "b"}},
      {"third column with inner runs", "k o  x\t y", 3, {"k", "o", "x\t y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.line;
    charpp list;
    const int n = list.split(line.data(), c.maxcols, ' ');
    EXPECT_EQ(columnsOf(list, n), c.columns);
  }
}

TEST(CharppSplit, BlankLineKeepsTheEarlierColumns) {
  charpp list;
  std::string first = "x y";
  ASSERT_EQ(list.split(first.data(), 3, ' '), 2);
  for (std::string blank : {"", "   ", "\t \t", "\r\n"}) {
    EXPECT_EQ(list.split(blank.data(), 3, ' '), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_STREQ(list.at(1), "y");
  }
}

TEST(CharppSplit, WritesNulOverTheSeparatingBlank) {
  char line[] = "x y";
  charpp list;
  list.split(line, 3, ' ');
  EXPECT_EQ(std::string(line, 4), std::string("x\0y\0", 4));
  char whole[] = "a b";
  list.split(whole, 1, ' ');
  EXPECT_STREQ(whole, "a b");
}

TEST(CharppSplit, NulReplacementClosesUp) {
  char line[] = "a\r\nb c";
  charpp list;
  ASSERT_EQ(list.split(line, 3, '\0'), 2);
  EXPECT_STREQ(list.at(0), "ab");
  EXPECT_STREQ(list.at(1), "c");
}

TEST(Charpp, PushGrowsByTheRule) {
  charpp list;
  list.push(nullptr);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.capacity(), 0);
  const char* text = "t";
  static const int expected[] = {16, 32, 64, 128, 256, 512, 1024, 1126, 1238, 1361, 1497};
  int next = 0;
  for (int i = 0; i < 1497; ++i) {
    list.push(text);
    if (list.capacity() != (next ? expected[next - 1] : 0)) {
      EXPECT_EQ(list.capacity(), expected[next]) << "after push " << i + 1;
      ++next;
    }
  }
  EXPECT_EQ(next, 11);
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.capacity(), 1497);
}
