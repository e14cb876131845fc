// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/collation.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "builder/sortkey.h"

// A nonzero result is the difference of the first bytes that count, taken as signed: "cha" against
// "ca" is 0 for qs, which passes over the h after c, and 'h' - 'a' = 7 for py. Swapping the
// arguments need not just change the sign, since a hyphen is passed over in the second key but not
// in the first: "hu-jik" against "hujik" gives '-' - 'j' = -61, the reverse 0.
TEST(Collation, ExactResults) {
  static const struct {
    const char* a;
    const char* b;
    int qs, py, code;
  } cases[] = {
      {"ka", "ka", 0, 0, 0},
      {"ka", "kha", -7, -7, -7},
      {"cha", "ca", 0, 7, 7},
      {"ca", "cha", 0, -7, -7},
      {"chi2", "ci", 0, -1, -1},
      {"chha", "cha", 7, 7, 7},
      {"a2", "a", 0, 0, 50},
      {"a1", "a2", 0, 0, -1},
      {"a2", "ab", -98, -98, -48},
      {"tesing", "tesing2", 0, 0, -50},
      {"hu-jik", "hujik", -61, -61, -61},
      {"hujik", "hu-jik", 0, 0, 0},
      {"kok4-chiong5", "kokchiong", -54, -54, -47},
      {"kokchiong", "kok4-chiong5", 0, 0, 47},
      {"ab-", "ab", 45, 45, 45},
      {"ab", "ab-", 0, 0, 0},
      {"-a", "a", -52, -52, -52},
      {"a", "-a", 0, 0, 0},
      {"c-ha", "ca", -52, -52, -52},
      {"ha", "a", 7, 7, 7},
      {"1ha", "ha", -55, 0, -55},
      {"h1a", "ha", 0, 0, -48},
      {"h1h", "hh", -55, 0, -55},
      {"hh", "h1h", 0, 0, 55},
      {"A", "a", -32, -32, -32},
      {"", "a", -97, -97, -97},
      {"ab", "ab\xa6\x72", 90, 90, 90},
      // Further edges.
      {"", "", 0, 0, 0},
      {"", "123", 0, 0, -49},
      {"123", "", 0, 0, 49},
      {"", "---", 0, 0, 0},
      {"---", "", 45, 45, 45},
      {"c1ha", "ca", 7, 7, -48},
      {"a", "h", -7, -7, -7},
      {"\xa6\x68", "\xa6", 104, 104, 104},  // a trail byte "h" after a lead byte other than "c"
      {"c\xa1", "c", -95, -95, -95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("A=") + c.a + " B=" + c.b);
    EXPECT_EQ(keycmp_qs(c.a, c.b), c.qs);
    EXPECT_EQ(keycmp_py(c.a, c.b), c.py);
    EXPECT_EQ(keycmp_code(c.a, c.b), c.code);
  }
}

TEST(Collation, TrailByteCActsAsC) {
  // A Big5 character whose trail byte is 0x63 makes a following "h" pass over.
  EXPECT_EQ(keycmp_qs("\xa4\x63h", "\xa4\x63"), 0);
  EXPECT_NE(keycmp_py("\xa4\x63h", "\xa4\x63"), 0);
}

// These three form a circle, so no sorted order satisfies them all and a sort's result can depend
// on which pairs it compares.
TEST(Collation, QsOrderIsNotTransitiveForLeadingDigits) {
  EXPECT_LT(keycmp_qs("h", "z"), 0);
  EXPECT_LT(keycmp_qs("z", "1zh"), 0);
  EXPECT_LT(keycmp_qs("1zh", "h"), 0);
}

TEST(Collation, OrderCodeSelectsTheComparison) {
  EXPECT_EQ(keycmpFor('1'), &keycmp_qs);
  EXPECT_EQ(keycmpFor('2'), &keycmp_py);
  EXPECT_EQ(keycmpFor('3'), &keycmp_code);
  EXPECT_EQ(keycmpFor('4'), &keycmp_qs);
  EXPECT_EQ(keycmpFor(1), &keycmp_qs);
}

TEST(Collation, SortKeysGiveTheSameResults) {
  // Keys from an alphabet of the bytes the walks treat specially, often with
  // long common beginnings.
  static const char kAlphabet[] = "-ch1h2a\xa6\x63z";
  std::mt19937 random(5);
  for (int round = 0; round < 300000; ++round) {
    const std::string common(random() % 3 ? random() % 5 : random() % 20, 'k');
    std::string a = common, b = common;
    // Index 10 is the literal's closing NUL, so some keys end early for the full comparison while
    // makeSortkey still gets the whole length.
    for (int i = static_cast<int>(random() % 12); i > 0; --i) a += kAlphabet[random() % 11];
    for (int i = static_cast<int>(random() % 12); i > 0; --i) b += kAlphabet[random() % 11];
    if (random() % 2) a = b.substr(0, random() % (b.size() + 1)) + a;
    if (random() % 4 == 0) a = "h" + a;
    if (random() % 4 == 0) b = "h" + b;
    for (const auto& [order, full] :
         {std::pair{'1', &keycmp_qs}, {'2', &keycmp_py}, {'3', &keycmp_code}}) {
      // The filler is not zero, so a key whose end was never written cannot look finished by
      // chance.
      std::string keyA(a.size() + 9, '\x55'), keyB(b.size() + 9, '\x55');
      char headA[kSortHead], headB[kSortHead], openA[2], openB[2];
      EXPECT_LE(makeSortkey(order, a.c_str(), a.size(), keyA.data(), headA, openA), a.size() + 1);
      makeSortkey(order, b.c_str(), b.size(), keyB.data(), headB, openB);
      ASSERT_EQ(compareSortkeys(order, {keyA.data(), headA, openA}, {keyB.data(), headB, openB}),
                full(a.c_str(), b.c_str()))
          << order << " A=" << a << " B=" << b;
    }
  }
}

TEST(Collation, SortKeysGiveTheSameResultsAroundTheHeadsWords) {
  // The comparison decides on the heads' first two words where they differ
  // before a hyphen of B, or agree up to a NUL: keys that agree up to
  // bytes 6 to 17 and differ there by a hyphen, a digit, h after c, a case,
  // a Big5 byte or their end, every pair both ways.
  static const char* const kTails[] = {
      "",         "-",         "--",       "-a",   "a",    "a-",        "1a",  "9",
      "h",        "hh",        "ch",       "c",    "H",    "A",         "C",   "Ch",
      "\xa4\x40", "\xa6\x63h", "\xf9\xfe", "\x80", "\x7f", "-\xa6\x72", "2-b", "cH",
  };
  std::vector<std::string> keys;
  for (const char* start : {"tai-oan-lang-e-koa-", "ho-chhiah-ho-chhiah", "h1hchi-2-ho5ko-ti"}) {
    for (size_t shared : {6, 7, 8, 9, 14, 15, 16, 17}) {
      for (const char* tail : kTails) keys.push_back(std::string(start, shared) + tail);
    }
  }
  // A hyphen of B where A has a letter, and behind it the same bytes one
  // further on until one that the head no longer holds.
  for (size_t shared = 8; shared <= 16; ++shared) {
    const std::string common(shared, 'k');
    keys.push_back(common + "abcdefghij");
    keys.push_back(common + "-abcdefgxyz");
    keys.push_back(common + "-abcdefghij");
  }
  for (const auto& [order, full] :
       {std::pair{'1', &keycmp_qs}, {'2', &keycmp_py}, {'3', &keycmp_code}}) {
    std::vector<std::string> sortkeys(keys.size());
    std::vector<std::array<char, kSortHead>> heads(keys.size());
    std::vector<std::array<char, 2>> openings(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      sortkeys[i].assign(keys[i].size() + 9, '\x55');
      makeSortkey(order, keys[i].c_str(), keys[i].size(), sortkeys[i].data(), heads[i].data(),
                  openings[i].data());
    }
    for (size_t a = 0; a < keys.size(); ++a) {
      for (size_t b = 0; b < keys.size(); ++b) {
        ASSERT_EQ(compareSortkeys(order, {sortkeys[a].data(), heads[a].data(), openings[a].data()},
                                  {sortkeys[b].data(), heads[b].data(), openings[b].data()}),
                  full(keys[a].c_str(), keys[b].c_str()))
            << order << " A=" << keys[a] << " B=" << keys[b];
      }
    }
  }
}

TEST(Collation, SortKeysPassOverWhatTheOrderPassesOver) {
  // The sort key is the key (of up to 32 bytes) without its tone digits (qs
  // and py orders) and without each "h" right behind a "c" as stored (qs
  // order), at every length and wherever the bytes stand in a word of eight.
  static const char kAlphabet[] = "ch09-aH\xa6\x63\x80\xff/";
  std::mt19937 random(31);
  for (int round = 0; round < 20000; ++round) {
    std::string key;
    for (int i = static_cast<int>(random() % 33); i > 0; --i)
      key += kAlphabet[random() % (sizeof kAlphabet - 1)];
    for (char order : {'1', '2', '3'}) {
      std::string expected;
      for (size_t i = 0; i < key.size(); ++i) {
        const bool digit = key[i] >= '0' && key[i] <= '9';
        const bool hAfterC = key[i] == 'h' && i > 0 && key[i - 1] == 'c';
        if ((order != '3' && digit) || (order == '1' && hAfterC)) continue;
        expected += key[i];
      }
      std::string out(key.size() + 9, '\x55');
      char head[kSortHead], opening[2];
      const size_t bytes = makeSortkey(order, key.c_str(), key.size(), out.data(), head, opening);
      ASSERT_EQ(bytes, expected.size() + 1) << order << " " << key;
      EXPECT_EQ(out.substr(0, bytes), expected + '\0') << order << " " << key;
      std::string headExpected = expected.substr(0, kSortHead);
      headExpected.resize(kSortHead, '\0');
      EXPECT_EQ(std::string(head, kSortHead), headExpected) << order << " " << key;
      EXPECT_EQ(opening[0], key.empty() ? '\0' : key[0]);
    }
  }
}
