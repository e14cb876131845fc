// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/charpp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes n from split()'s return value and not from count(), which after a blank line still tells
// of the earlier columns.
std::vector<std::string> columnsOf(const charpp& list, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(list.at(i));
  return out;
}

}  // namespace

TEST(CharppSplit, Columns) {
  using V = std::vector<std::string>;
  // With maxcols 3 the last column takes the rest of the line, inner and trailing blanks included,
  // but loses the blanks before it: "k o  x\t y" gives "k", "o" and "x\t y".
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
    // split() writes into the line it is given, so each case works on a copy.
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
  // A blank line returns 0 but leaves the list alone, so callers must go by the return value to
  // notice it.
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
  // Compares four bytes, the array's own terminator included, because a plain string comparison
  // would stop at the NUL written after "x".
  EXPECT_EQ(std::string(line, 4), std::string("x\0y\0", 4));
  char whole[] = "a b";
  list.split(whole, 1, ' ');
  EXPECT_STREQ(whole, "a b");
}

TEST(CharppSplit, NulReplacementClosesUp) {
  char line[] = "a\r\nb c";
  charpp list;
  // With '\0' as the replacement, CR and LF vanish instead of separating: "a\r\nb" closes up to
  // "ab", and only the blank before "c" still cuts.
  ASSERT_EQ(list.split(line, 3, '\0'), 2);
  EXPECT_STREQ(list.at(0), "ab");
  EXPECT_STREQ(list.at(1), "c");
}

TEST(CharppSplit, TwoColumnsAsSplitCutsThem) {
  // Every line of up to five bytes from blanks, line ends, '#', '/' and
  // letters, then some longer ones: the same count, the same columns, the
  // same lengths as split() into three.
  static const char kBytes[] = " \t\r\na#/\xa1";
  std::vector<std::string> lines = {"key output", "  k\to  third column\r\n", "a b c d   ",
                                    "\xa7\x41\xa1\x40 \xa6\x6e", std::string(300, 'k') + " o"};
  for (int length = 0; length <= 5; ++length) {
    std::vector<int> digits(static_cast<size_t>(length), 0);
    // Counts in base 8 with the first digit fastest: for length 2, {7, 0} is followed by {0, 1}.
    // Wrapping at 8 keeps the terminator of kBytes out. The lengths 0 to 5 give 1 + 8 + 64 + 512 +
    // 4096 + 32768 = 37449 lines.
    for (;;) {
      std::string line;
      for (int d : digits) line += kBytes[d];
      lines.push_back(line);
      int i = 0;
      while (i < length && ++digits[static_cast<size_t>(i)] == 8)
        digits[static_cast<size_t>(i++)] = 0;
      // Every digit has wrapped, so this length is done; for length 0 that is so right after its
      // one empty line.
      if (i == length) break;
    }
  }
  for (const std::string& text : lines) {
    SCOPED_TRACE("line \"" + text + "\"");
    std::string forSplit = text, forTwo = text;
    charpp list;
    const int n = list.split(forSplit.data(), 3, ' ');
    TwoColumns two;
    const int got = splitTwoColumns(forTwo.data(), &two);
    // split() counts the rest of the line as a third column, which splitTwoColumns leaves out: "a
    // b c" gives 3 there and 2 here.
    ASSERT_EQ(got, std::min(n, 2));
    if (got >= 1) {
      EXPECT_STREQ(two.first, list.at(0));
      EXPECT_EQ(two.firstLength, std::strlen(list.at(0)));
    }
    if (got == 2) {
      EXPECT_STREQ(two.second, list.at(1));
      EXPECT_EQ(two.secondLength, std::strlen(list.at(1)));
    }
  }
}

TEST(Charpp, PushGrowsByTheRule) {
  charpp list;
  list.push(nullptr);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.capacity(), 0);
  const char* text = "t";
  // The capacity doubles from 16 up to 1024, then grows by a tenth, rounded down: 1024 + 102 =
  // 1126, 1126 + 112 = 1238, and so on to 1361 + 136 = 1497.
  static const int expected[] = {16, 32, 64, 128, 256, 512, 1024, 1126, 1238, 1361, 1497};
  int next = 0;
  for (int i = 0; i < 1497; ++i) {
    list.push(text);
    // next counts the sizes seen so far, so this is true only on a push that changed the capacity.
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
