// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "builder/wlkt8.h"

namespace {

// Stores the keys as entries #0, #1, ..., sorts them, returns the numbers.
std::vector<int> sortedNumbers(const std::vector<std::string>& keys, char order) {
  wlkt8_ table;
  for (const std::string& key : keys) EXPECT_EQ(table.store(key.c_str(), "x"), 1);
  table.setorder(order);
  table.sort();
  std::vector<int> numbers;
  for (int i = 0; i < table.count(); ++i) numbers.push_back(table.at(i).number);
  return numbers;
}

// The sort's steps written out plainly, recursing as described, as an oracle
// for the explicit-stack version.
struct Reference {
  std::vector<wlkt1_> e;
  KeyCompare cmp;
  int compare(const wlkt1_& a, const wlkt1_& b) const {
    const int r = cmp(a.text, b.text);
    // Keys that compare equal are ordered by number, so the entry stored first stays first.
    return r ? r : a.number - b.number;
  }
  void qsort(int first, int end) {
    const int n = end - first;
    if (n < 2) return;
    if (n == 2) {
      if (compare(e[first], e[first + 1]) > 0) std::swap(e[first], e[first + 1]);
      return;
    }
    // Has to be a copy, because the swaps below can move the middle entry. With first = 0 and n =
    // 3 it is entry 1.
    const wlkt1_ pivot = e[first + n / 2];
    int lo = first, hi = end - 1;
    for (;;) {
      // The inner test stops lo at hi + 1. It is needed because an inconsistent comparison may
      // find no entry that stops the scan, not even the pivot's own copy.
      while (compare(e[lo], pivot) < 0)
        if (++lo > hi) break;
      while (compare(pivot, e[hi]) < 0)
        if (--hi < lo) break;
      // When lo equals hi the entry is swapped with itself, which changes nothing but moves both
      // indexes on and so ends the loop.
      if (lo <= hi) std::swap(e[lo++], e[hi--]);
      if (hi < lo) break;
    }
    // A scan may cross the whole range without a swap. The tests against end - 1 and first then
    // prevent a call on the same range, which would recurse forever. The other half of each
    // condition skips parts with fewer than two entries.
    if (hi != end - 1 && first < hi) qsort(first, hi + 1);
    if (lo != first && lo < end - 1) qsort(lo, end);
  }
};

// The numbers after sorting keys in order on a table capped at workers.
// With patience, the comparisons the steps may make before the sort looks
// for a faster way (negative: its own bound).
std::vector<int> sortedOn(const std::vector<std::string>& keys, char order, int workers,
                          long long patience = -1) {
  wlkt8_ table;
  for (const std::string& key : keys) EXPECT_EQ(table.store(key.c_str(), "x"), 1);
  table.setorder(order);
  table.setworkers(workers);
  table.setpatience(patience);
  table.sort();
  std::vector<int> numbers;
  for (int i = 0; i < table.count(); ++i) numbers.push_back(table.at(i).number);
  return numbers;
}

std::vector<int> referenceOrder(const std::vector<std::string>& keys, char order) {
  wlkt8_ base;
  for (const std::string& key : keys) base.store(key.c_str(), "x");
  Reference reference{{}, keycmpFor(order)};
  for (int i = 0; i < base.count(); ++i) reference.e.push_back(base.at(i));
  reference.qsort(0, base.count());
  std::vector<int> numbers;
  for (const wlkt1_& entry : reference.e) numbers.push_back(entry.number);
  return numbers;
}

// A run of one key, then the given keys, then the run again.
std::vector<std::string> runAround(const std::string& run, int length,
                                   const std::vector<std::string>& middle) {
  std::vector<std::string> keys(static_cast<size_t>(length), run);
  keys.insert(keys.end(), middle.begin(), middle.end());
  keys.insert(keys.end(), static_cast<size_t>(length), run);
  return keys;
}

}  // namespace

TEST(Sort, Traces) {
  using V = std::vector<int>;
  static const struct {
    const char* name;
    std::vector<std::string> keys;
    // The entry numbers in sorted position for order codes 1, 2 and 3. For ka2, ka, ka1 the code
    // order gives 1, 2, 0, while the other two leave the entries as stored.
    V qs, py, code;
  } cases[] = {
      {"nothing", {}, {}, {}, {}},
      {"one", {"a"}, {0}, {0}, {0}},
      {"two swapped", {"b", "a"}, {1, 0}, {1, 0}, {1, 0}},
      {"two kept", {"a", "b"}, {0, 1}, {0, 1}, {0, 1}},
      {"tone digits", {"ka2", "ka", "ka1"}, {0, 1, 2}, {0, 1, 2}, {1, 2, 0}},
      {"c, ch, hyphens",
       {"kha", "ka", "cha", "ca", "ka2", "hu-jik", "hujik"},
       {2, 3, 5, 6, 1, 4, 0},
       {3, 2, 5, 6, 1, 4, 0},
       {3, 2, 5, 6, 1, 4, 0}},
      {"pivot against its own copy", {"a", "ab-", "ab"}, {0, 2, 1}, {0, 2, 1}, {0, 2, 1}},
      {"upper scan after lo passed hi",
       {"a-", "a", "ab", "a-b", "-"},
       {4, 1, 0, 3, 2},
       {4, 1, 0, 3, 2},
       {4, 1, 0, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sortedNumbers(c.keys, '1'), c.qs);
    EXPECT_EQ(sortedNumbers(c.keys, '2'), c.py);
    EXPECT_EQ(sortedNumbers(c.keys, '3'), c.code);
  }
}

// Partitioning moves equal keys about, so the original sequence comes back only because the
// numbers break the ties.
TEST(Sort, EqualKeysKeepTheirNumbersWhateverTheSize) {
  for (int n : {3, 17, 1000, 5001}) {
    std::vector<std::string> keys(static_cast<size_t>(n), "same");
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) expected.push_back(i);
    for (char order : {'1', '2', '3'}) EXPECT_EQ(sortedNumbers(keys, order), expected) << n;
  }
  // Keys that compare 0 both ways in the qs order.
  EXPECT_EQ(sortedNumbers({"ka1", "ka", "ka2", "ka5"}, '1'), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Sort, MatchesTheRecursiveStepsOnAwkwardKeys) {
  // Keys full of hyphens, digits, c/ch and leading h: the comparisons are
  // not a consistent order, so only the exact steps give the exact result.
  static const char kAlphabet[] = "-ch1ha-2b";
  // A fixed seed makes the same keys on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(random() % 300);
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      std::string key;
      const int length = static_cast<int>(random() % 5);
      // The - 1 leaves out the terminating NUL, so 9 characters can be drawn. Hyphen and h stand
      // in the alphabet twice and come up more often.
      for (int j = 0; j < length; ++j) key += kAlphabet[random() % (sizeof kAlphabet - 1)];
      keys.push_back(key);
    }
    for (char order : {'1', '2', '3'}) {
      wlkt8_ table;
      for (const std::string& key : keys) table.store(key.c_str(), "x");
      Reference reference{{}, keycmpFor(order)};
      // Copied before table.sort(), so both sorts start from the same arrangement. qsort(0, n)
      // below relies on every key having been stored, including the empty ones.
      for (int i = 0; i < table.count(); ++i) reference.e.push_back(table.at(i));
      reference.qsort(0, n);
      table.setorder(order);
      table.sort();
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(table.at(i).number, reference.e[static_cast<size_t>(i)].number)
            << "round " << round << " order " << order << " position " << i;
    }
  }
}

TEST(Sort, MatchesTheRecursiveStepsWherePartitionsGoByBlocks) {
  // Ranges of some hundreds of entries and more are partitioned with the
  // answers found ahead in blocks; the scans meet anywhere within a block.
  // Keys of hyphens, digits, h, c, case and Big5 bytes, short and long,
  // often repeated.
  static const char* const kPieces[] = {"-",        "c",        "h",  "1",  "a",
                                        "-",        "2",        "H",  "C",  "b",
                                        "\xa4\x40", "\xa6\x63", "ch", "hh", "tai-oan-"};
  std::mt19937 random(29);
  for (int n : {255, 256, 257, 300, 319, 320, 321, 383, 384, 385, 700, 1100, 2500}) {
    std::vector<std::string> pool;
    for (int i = 0; i < 1 + static_cast<int>(random() % 200); ++i) {
      std::string key;
      for (int j = static_cast<int>(random() % 9); j > 0; --j) key += kPieces[random() % 15];
      pool.push_back(key.substr(0, kMaxKey));
    }
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(pool[random() % pool.size()]);
    for (char order : {'1', '2', '3'}) {
      SCOPED_TRACE(std::to_string(n) + " keys, order " + order);
      EXPECT_EQ(sortedNumbers(keys, order), referenceOrder(keys, order));
    }
  }
}

// Keys made of the letters a to d have no hyphens, digits, c followed by h, or leading h, so the
// code order must agree with std::string's own comparison.
TEST(Sort, ConsistentKeysComeOutAscending) {
  std::mt19937 random(11);
  std::vector<std::string> keys;
  for (int i = 0; i < 20000; ++i) {
    std::string key;
    for (int j = 0; j < 1 + static_cast<int>(random() % 6); ++j)
      key += static_cast<char>('a' + random() % 4);
    keys.push_back(key);
  }
  const std::vector<int> order = sortedNumbers(keys, '3');
  for (size_t i = 1; i < order.size(); ++i) {
    const std::string& before = keys[static_cast<size_t>(order[i - 1])];
    const std::string& after = keys[static_cast<size_t>(order[i])];
    // There are only 5460 different keys of 1 to 6 such letters, so 20000 entries must contain
    // duplicates and the rule for ties is tested too.
    ASSERT_TRUE(before < after || (before == after && order[i - 1] < order[i])) << i;
  }
}

TEST(Sort, OnWorkersMatchesTheRecursiveSteps) {
  // Tables large enough for the sort to share them out, of awkward keys
  // (hyphens, digits, c/ch, a leading h) and of keys that are all equal,
  // on every kind of worker count: one, two (no shared partitions), more.
  static const char kAlphabet[] = "-ch1ha-2bz";
  std::mt19937 random(13);
  struct Table {
    const char* name;
    std::vector<std::string> keys;
  };
  std::vector<Table> tables;
  // One size right at the threshold for sharing out work, and one well above it that is no round
  // multiple.
  for (int n : {kWorkersFrom, 3 * kWorkersFrom + 7}) {
    Table awkward{"awkward", {}};
    for (int i = 0; i < n; ++i) {
      std::string key;
      const int length = static_cast<int>(random() % 24);
      for (int j = 0; j < length; ++j) key += kAlphabet[random() % (sizeof kAlphabet - 1)];
      awkward.keys.push_back(key);
    }
    tables.push_back(awkward);
  }
  tables.push_back({"all equal", std::vector<std::string>(kWorkersFrom + 1, "ka-chi")});
  Table sorted{"sorted already", {}};
  // Counting from 100000 keeps the numbers equally wide, so their text order is their numeric
  // order.
  for (int i = 0; i < 2 * kWorkersFrom; ++i) sorted.keys.push_back(std::to_string(100000 + i));
  tables.push_back(sorted);

  for (const Table& t : tables) {
    const int n = static_cast<int>(t.keys.size());
    for (char order : {'1', '2', '3'}) {
      // Supplies the unsorted entries for the reference, which is worked out once per order and
      // compared with all four worker counts.
      wlkt8_ base;
      for (const std::string& key : t.keys) base.store(key.c_str(), "x");
      Reference reference{{}, keycmpFor(order)};
      for (int i = 0; i < n; ++i) reference.e.push_back(base.at(i));
      reference.qsort(0, n);
      for (int workers : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(n) + " keys, order " + order +
                     ", " + std::to_string(workers) + " workers");
        // A new table for each worker count, since a second sort of the same one would start from
        // sorted entries.
        wlkt8_ table;
        for (const std::string& key : t.keys) table.store(key.c_str(), "x");
        table.setorder(order);
        table.setworkers(workers);
        table.sort();
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(table.at(i).number, reference.e[static_cast<size_t>(i)].number) << i;
      }
    }
  }
}

TEST(Sort, MatchesTheStepsOnTrickyTables) {
  // Shapes that a plain quicksort with a middle pivot handles badly, and
  // keys on which the comparisons are, or are not, a consistent order.
  std::mt19937 random(17);
  auto drawn = [&random](const std::vector<std::string>& pool, int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(pool[random() % pool.size()]);
    return keys;
  };
  const std::vector<std::string> hyphens = {"a", "a-", "a--", "a-b", "ab", "a-c", "ab-", "-", ""};
  const std::vector<std::string> openings = {"h", "1zh", "z", "h1h", "hh", "ha", "h1a", "cha"};
  const std::vector<std::string> tones = {"ka1", "ka",   "ka2",    "cha",
                                          "ca",  "chha", "hu-jik", "hujik"};
  const std::vector<std::string> big5 = {"ab", "ab\xa6\x72", "a\xa6\x63", "a\xa6\x68",
                                         "ac", "a\xa6\x63h", "tai-oan",   "tai\xa6\x72"};
  // A key with a hyphen against keys with another byte there, before and
  // behind the byte after the hyphen; first all a consistent order.
  const std::vector<std::string> behindHyphen = {"a-a", "a-aa", "ab", "abb", "a", "a--a", "b"};
  const std::vector<std::string> behindHyphenMixed = {"a-c", "ab", "a-a",        "a-b",  "a,",
                                                      "a-",  "a",  "a-\xa6\x72", "a--b", "ab-",
                                                      "-a",  "h",  "-h",         "b"};
  // Long keys that agree up to bytes 6 to 17, where the comparison goes
  // from the heads' first words to the walk, and differ there by what the
  // walks treat specially.
  std::vector<std::string> aroundTheWords;
  for (const char* start : {"tai-oan-lang-e-koa-", "ho5-chhiah-ho-chhiah", "h1hchi-2-ho5ko-ti"}) {
    for (size_t shared : {6, 7, 8, 9, 14, 15, 16, 17}) {
      for (const char* tail : {"", "-", "-a", "a", "1a", "h", "ch", "H", "C", "\xa4\x40",
                               "\xa6\x63h", "\xf9\xfe", "-\xa6\x72"})
        aroundTheWords.push_back(std::string(start, shared) + tail);
    }
  }
  std::vector<std::string> distinct, reversed, organ;
  for (int i = 0; i < 600; ++i) distinct.push_back("k" + std::to_string(100000 + 7 * i));
  reversed.assign(distinct.rbegin(), distinct.rend());
  organ = distinct;
  organ.insert(organ.end(), distinct.rbegin(), distinct.rend());
  struct Table {
    const char* name;
    std::vector<std::string> keys;
  };
  const Table tables[] = {
      {"one key repeated", std::vector<std::string>(700, "tai5-oan5")},
      {"a run split by a key below and one above", runAround("tai5-oan5", 300, {"a", "zz"})},
      {"a run split the other way", runAround("tai5-oan5", 300, {"zz", "a"})},
      {"a run split by keys it is inconsistent with", runAround("tai5-oan5", 200, {"taia", "tai"})},
      {"a run split by keys equal to it in the order", runAround("ka1", 250, {"ka", "ka2"})},
      {"two runs of equal keys", runAround("ka", 250, {"chha"})},
      {"duplicates of hyphenated keys", drawn(hyphens, 900)},
      {"duplicates of leading h and digits", drawn(openings, 900)},
      {"duplicates of tones, c and ch", drawn(tones, 900)},
      {"Big5 bytes", drawn(big5, 900)},
      {"a hyphen against what is behind it", drawn(behindHyphen, 900)},
      {"a hyphen against what is behind it, mixed", drawn(behindHyphenMixed, 900)},
      {"a hyphen against the same byte, in number order", {"a-b", "a-b", "ab", "ab"}},
      {"a hyphen against the same byte, the other way", {"ab", "ab", "a-b", "a-b"}},
      {"duplicates of hyphenated keys, for the workers", drawn(hyphens, kWorkersFrom + 5)},
      {"duplicates of leading h and digits, for the workers", drawn(openings, kWorkersFrom + 5)},
      {"long keys differing around the heads' words", drawn(aroundTheWords, 900)},
      {"long keys differing around the heads' words, for the workers",
       drawn(aroundTheWords, kWorkersFrom + 5)},
      {"distinct, ascending", distinct},
      {"distinct, descending", reversed},
      {"up and down again", organ},
  };
  for (const Table& t : tables) {
    for (char order : {'1', '2', '3'}) {
      const std::vector<int> expected = referenceOrder(t.keys, order);
      for (int workers : {1, 2, 8}) {
        for (long long patience : {-1, 0, 1000}) {
          SCOPED_TRACE(std::string(t.name) + ", order " + order + ", " + std::to_string(workers) +
                       " workers, patience " + std::to_string(patience));
          EXPECT_EQ(sortedOn(t.keys, order, workers, patience), expected);
        }
      }
    }
  }
}

TEST(Sort, LargeRunSplitByTwoKeysComesOutAscending) {
  // Large enough for the workers; the keys are a consistent order, so the
  // steps give that order: the key below, the run in entry order, the key
  // above.
  const int length = kWorkersFrom;
  const std::vector<std::string> keys = runAround("tai5-oan5", length, {"a", "zz"});
  std::vector<int> expected = {length};
  for (int i = 0; i < length; ++i) expected.push_back(i);
  for (int i = 0; i < length; ++i) expected.push_back(length + 2 + i);
  expected.push_back(length + 1);
  for (char order : {'1', '2', '3'})
    for (int workers : {1, 3, 8}) EXPECT_EQ(sortedOn(keys, order, workers), expected) << order;
}

TEST(Sort, ACheckAtOnceMatchesTheSteps) {
  // Small random tables, some of them a consistent order and some not: the
  // sort that checks at once must give what the steps give, either way.
  static const char* const kAlphabets[] = {"ab",      "abc-",  "-ch1ha-2b", "hz1",
                                           "ab\xa6-", "a-b.!", "az1-",      "h1-a"};
  std::mt19937 random(19);
  int consistent = 0, inconsistent = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string alphabet = kAlphabets[round % (sizeof kAlphabets / sizeof *kAlphabets)];
    const int n = 1 + static_cast<int>(random() % 120);
    const int length = 1 + static_cast<int>(random() % 6);
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      std::string key;
      for (int j = 0; j < 1 + static_cast<int>(random() % length); ++j)
        key += alphabet[random() % alphabet.size()];
      keys.push_back(key);
    }
    // Now and then a single hyphen into keys that otherwise agree.
    if (round % 7 == 0) keys[random() % keys.size()].insert(0, 1, '-');
    for (char order : {'1', '2', '3'}) {
      const KeyCompare cmp = keycmpFor(order);
      bool isOrder = true;
      for (int a = 0; a < n && isOrder; ++a)
        for (int b = a + 1; b < n && isOrder; ++b) {
          const int ab =
              cmp(keys[static_cast<size_t>(a)].c_str(), keys[static_cast<size_t>(b)].c_str());
          const int ba =
              cmp(keys[static_cast<size_t>(b)].c_str(), keys[static_cast<size_t>(a)].c_str());
          isOrder = (ab < 0) == (ba > 0) && (ab == 0) == (ba == 0);
        }
      ++(isOrder ? consistent : inconsistent);
      ASSERT_EQ(sortedOn(keys, order, 1, 0), referenceOrder(keys, order))
          << "round " << round << " order " << order;
    }
  }
  // The mix holds both kinds (pairwise; some that pass may still not be
  // transitive).
  EXPECT_GT(consistent, 100);
  EXPECT_GT(inconsistent, 100);
}

TEST(Sort, SlowShapesOfAConsistentOrderTakeFewComparisons) {
  // Shapes on which the steps alone make about n * n / 2 comparisons.
  std::vector<std::string> distinct;
  for (int i = 0; i < 2000; ++i) distinct.push_back("k" + std::to_string(100000 + i));
  std::vector<std::string> organ = distinct;
  organ.insert(organ.end(), distinct.rbegin(), distinct.rend());
  struct Table {
    const char* name;
    std::vector<std::string> keys;
  };
  const Table tables[] = {
      {"a run split by a key below and one above", runAround("tai5-oan5", 2000, {"a", "zz"})},
      {"a run of keys equal in the order, split", runAround("ka1", 2000, {"a", "zz"})},
      {"a run split the other way", runAround("tai5-oan5", 2000, {"zz", "a"})},
      {"up and down again", organ},
  };
  for (const Table& t : tables) {
    const long long n = static_cast<long long>(t.keys.size());
    for (char order : {'1', '2', '3'}) {
      SCOPED_TRACE(std::string(t.name) + ", order " + order);
      wlkt8_ table;
      for (const std::string& key : t.keys) table.store(key.c_str(), "x");
      table.setorder(order);
      table.sort();
      EXPECT_LT(table.comparisons(), 8 * n * std::bit_width(static_cast<unsigned long long>(n)));
    }
  }
}

TEST(Sort, LargeTablesCheckedAtOnceMatchTheSteps) {
  // Keys longer than an entry's head, hyphens where every key has them and
  // keys that end right before one: a consistent order; then the same with
  // one key that is not, so that the sort must go back to the steps.
  std::mt19937 random(23);
  std::vector<std::string> consistent;
  for (int i = 0; i < kWorkersFrom + 100; ++i) {
    std::string key = "lo-ng-pre-fix-of-twenty-";
    for (int j = 0; j < 5; ++j) key += static_cast<char>('a' + random() % 3);
    if (random() % 4 == 0) key.resize(random() % 2 ? 24 : 11);
    consistent.push_back(key);
  }
  std::vector<std::string> oneOff = consistent;
  oneOff[random() % oneOff.size()] = "lo-ng-pre-fix-of-twentya";
  for (const auto* keys : {&consistent, &oneOff}) {
    for (char order : {'1', '2', '3'}) {
      const std::vector<int> expected = referenceOrder(*keys, order);
      for (int workers : {1, 3, 8}) {
        SCOPED_TRACE(std::string(keys == &oneOff ? "one key off" : "consistent") + ", order " +
                     order + ", " + std::to_string(workers) + " workers");
        EXPECT_EQ(sortedOn(*keys, order, workers, 0), expected);
      }
    }
  }
}

TEST(Sort, SortingAgainStartsFromTheOrderBefore) {
  // The second sort of a table starts where the first one left it, with
  // entries stored behind; when its check fails, it goes back there.
  using Keys = std::vector<std::string>;
  static const struct {
    Keys first, later;
  } cases[] = {
      {{"ba", "a", "b-a", "c", "ab", "-"}, {"ab", "a-c", "ab"}},  // not an order
      {{"ba", "a", "c", "ab"}, {"b", "aa", "a"}},
  };
  for (const auto& [first, later] : cases) {
    for (char order : {'1', '2', '3'}) {
      wlkt8_ table;
      for (const std::string& key : first) table.store(key.c_str(), "x");
      table.setorder(order);
      table.sort();
      for (const std::string& key : later) table.store(key.c_str(), "x");
      Reference reference{{}, keycmpFor(order)};
      for (int i = 0; i < table.count(); ++i) reference.e.push_back(table.at(i));
      reference.qsort(0, table.count());
      table.setpatience(0);
      table.sort();
      for (int i = 0; i < table.count(); ++i)
        EXPECT_EQ(table.at(i).number, reference.e[static_cast<size_t>(i)].number) << order << i;
    }
  }
}
