// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lookup/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/collation.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// What a lookup gives, as entry numbers.
std::vector<uint32_t> numbers(const Dictionary& dictionary, const std::vector<EntryPlace>& places) {
  std::vector<uint32_t> entries;
  for (EntryPlace place : places) entries.push_back(dictionary.entryNumber(place));
  return entries;
}
// The entry numbers stay in the order in which the lookup gave the places, so comparing these
// lists checks the order of the matches too.
std::vector<uint32_t> exactEntries(const Dictionary& dictionary, std::string_view typed) {
  std::vector<EntryPlace> places;
  dictionary.exact(typed, places);
  return numbers(dictionary, places);
}
std::vector<uint32_t> completionEntries(const Dictionary& dictionary, std::string_view typed,
                                        size_t limit) {
  std::vector<EntryPlace> places;
  dictionary.completions(typed, limit, places);
  return numbers(dictionary, places);
}

// The reference: every entry of the file in turn, with the comparison itself
// on every leading part of the stored key.
struct Scan {
  std::vector<uint32_t> exact;
  std::vector<uint32_t> completions;
};

// A typed key without a letter goes byte for byte in qs and py.
bool hasLetter(const std::string& key) {
  // This goes by single bytes, so a Big5 trail byte 0x63 counts as the letter c. An empty key has
  // no letter, which is why linearScan tests for it separately.
  return std::any_of(key.begin(), key.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Walks the entries in file order, so both lists ascend. An entry goes into one list at most: an
// exact match is never a completion as well.
Scan linearScan(OrderCode order, const std::vector<std::string>& keys, const std::string& typed) {
  Scan scan;
  // In ib a key without letters still goes through the comparison, so typed "2024" finds "20-24"
  // there, while in qs and py it finds only "2024".
  if (order != '3' && !typed.empty() && !hasLetter(typed)) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == typed)
        scan.exact.push_back(i);
      else if (keys[i].starts_with(typed))
        scan.completions.push_back(i);
    }
    return scan;
  }
  const KeyCompare compare = keycmpFor(order);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    // The typed key must come first, as the two sides are not alike: typed "taigi" matches stored
    // "tai5-gi2" in qs, but a typed hyphen needs a stored one.
    if (compare(typed.c_str(), keys[i].c_str()) == 0) {
      scan.exact.push_back(i);
      continue;
    }
    // For typed "tai" and stored "tai5-oan5" the cut at 3 bytes matches. The cut at 4, "tai5",
    // would match in qs too, so without the break the entry would be listed more than once.
    for (size_t cut = 0; cut <= keys[i].size(); ++cut) {
      if (compare(typed.c_str(), keys[i].substr(0, cut).c_str()) == 0) {
        scan.completions.push_back(i);
        break;
      }
    }
  }
  return scan;
}

// Keys full of what makes the orders differ: hyphens, tone digits, c and ch,
// a leading h, h after a digit, Big5 pairs (some with a trail byte "c" or "h").
std::string randomKey(std::mt19937& random, size_t maxLength) {
  // Repeats weight the draw: of the 25 pieces three are a hyphen and two a lone h.
  static const std::vector<std::string> pieces = {
      "-", "-", "-", "1", "2", "5",  "8",        "c",        "ch",       "chh",      "h",  "h", "a",
      "k", "t", "s", "o", "i", "ng", "\xa4\x40", "\xa4\x63", "\xa4\x68", "\xb0\x5d", "1h", "A"};
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<size_t> length(1, maxLength);
  std::string key;
  // The drawn length is a minimum, since the last piece may run past it: at 11 bytes of 12, "chh"
  // makes 14.
  const size_t n = length(random);
  while (key.size() < n) key += pieces[pick(random)];
  // The loader refuses a key of 33 bytes, so a longer maxLength must not let one through.
  if (key.size() > 32) key.resize(32);
  return key;
}

// The forms a user types for a key: as stored, without hyphens, without
// hyphens and digits, "c" for "ch", and a leading part of each.
std::vector<std::string> typedForms(const std::string& key, std::mt19937& random) {
  std::string noHyphens, noDigits, c;
  for (size_t i = 0; i < key.size(); ++i) {
    const char ch = key[i];
    if (ch != '-') noHyphens += ch;
    if (ch != '-' && !(ch >= '0' && ch <= '9')) noDigits += ch;
    // Only an h directly after a c goes, so "chheng1" becomes "cheng1" and keeps its second h.
    if (!(ch == 'h' && i > 0 && key[i - 1] == 'c')) c += ch;
  }
  std::vector<std::string> forms = {key, noHyphens, noDigits, c};
  // The count is taken before the loop because the loop appends to forms. Testing forms.size()
  // instead would cut the new parts again and again. A form can be empty, as "-5" is without
  // hyphens and digits, and then gets no leading part.
  const size_t n = forms.size();
  for (size_t i = 0; i < n; ++i) {
    if (forms[i].empty()) continue;
    std::uniform_int_distribution<size_t> cut(0, forms[i].size());
    forms.push_back(forms[i].substr(0, cut(random)));
  }
  return forms;
}

}  // namespace

// The fixed seed repeats the same files and typed keys on each run with the same standard library,
// so a failure can be reproduced.
TEST(Dictionary, IndexFindsWhatALinearScanFinds) {
  std::mt19937 random(20261223);
  for (OrderCode order : {'1', '2', '3'}) {
    for (int round = 0; round < 62; ++round) {
      // Many small files, and one large enough for the index's table to
      // hold many forms.
      std::uniform_int_distribution<int> size(0, round >= 60 ? 3000 : 60);
      // The scan answers with indexes into keys and the dictionary with entry numbers, so both
      // vectors must be filled in step. The output can be the same for each entry, as it is never
      // compared.
      std::vector<std::pair<std::string, std::string>> entries;
      std::vector<std::string> keys;
      const int n = size(random);
      for (int i = 0; i < n; ++i) {
        // Every third round draws short keys, which makes equal and nearly equal keys in one file
        // more likely.
        keys.push_back(randomKey(random, round % 3 == 0 ? 4 : 12));
        entries.push_back({keys.back(), "\xa4\x40"});
      }
      // The file's order is the order's sort for some files, random for others.
      Dictionary dictionary;
      std::string reason;
      ASSERT_TRUE(dictionary.loadBytes(asBytes(zdOf(entries)), order, &reason)) << reason;
      std::vector<std::string> typed;
      for (int i = 0; i < 20; ++i) typed.push_back(randomKey(random, 8));
      typed.push_back("");
      // Above 100 keys only every 37th is tried, 82 of 3000, because each typed form costs a scan
      // of the whole file.
      for (size_t k = 0; k<keys.size(); k += keys.size()> 100 ? 37 : 1)
        for (const std::string& form : typedForms(keys[k], random)) typed.push_back(form);
      for (const std::string& key : typed) {
        SCOPED_TRACE(std::string("order ") + order + ", typed \"" + key + "\"");
        const Scan scan = linearScan(order, keys, key);
        const std::vector<uint32_t> exact = exactEntries(dictionary, key);
        const std::vector<uint32_t> completions = completionEntries(dictionary, key, SIZE_MAX);
        ASSERT_EQ(exact, scan.exact);
        ASSERT_EQ(completions, scan.completions);
        // A limit keeps the first ones in file order.
        const std::vector<uint32_t> first = completionEntries(dictionary, key, 2);
        // The smaller of 2 and the size keeps the end iterator inside the list: {4, 7, 9} gives
        // {4, 7}, and {4} stays {4}.
        const std::vector<uint32_t> expected(
            scan.completions.begin(),
            scan.completions.begin() + std::min<size_t>(2, scan.completions.size()));
        ASSERT_EQ(first, expected);
      }
    }
  }
}

// What a plain binary search of the file's own order misses (the file is
// sorted as the builder sorts it).
TEST(Dictionary, FindsWhatTheFileOrderHides) {
  // The expected numbers are positions in keys. In the first case "taigi" finds entry 1 by passing
  // over the 5, the hyphen and the 2 of "tai5-gi2", and entry 2 as it stands.
  static const struct {
    const char* name;
    OrderCode order;
    std::vector<const char*> keys;
    const char* typed;
    std::vector<uint32_t> exact;
  } cases[] = {
      {"hyphen sorts before a letter", '1', {"tai5-oan5", "tai5-gi2", "taigi"}, "taigi", {1, 2}},
      {"without hyphens or digits", '2', {"tai5-oan5", "tai5-gi2"}, "taioan", {0}},
      {"c for ch", '1', {"chheng1-chhiong5", "cheng"}, "cheng", {1}},
      {"ch is not c in py", '2', {"chheng1", "cheng"}, "cheng", {1}},
      {"digits count in ib", '3', {"a1", "a"}, "a", {1}},
      {"hyphens left out in ib", '3', {"a-b", "ab"}, "ab", {0, 1}},
      {"typed hyphen needs a stored one", '1', {"a-b", "ab"}, "a-b", {0}},
      {"leading h first", '1', {"ha", "a"}, "a", {1}},
      {"a number is itself in qs", '1', {"a", "2", "20-24", "2024", "2024a"}, "2024", {3}},
      {"and in py", '2', {"a", "2024", "2-0-2-4"}, "2024", {1}},
      {"punctuation too", '1', {"a;;", ";;", ";1;"}, ";;", {1}},
      {"in ib hyphens still go", '3', {"2024", "20-24"}, "2024", {0, 1}},
      {"a letter brings the order back", '1', {"2day", "day", "d1ay"}, "2day", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* key : c.keys) entries.push_back({key, "x"});
    Dictionary dictionary;
    std::string reason;
    ASSERT_TRUE(dictionary.loadBytes(asBytes(zdOf(entries)), c.order, &reason)) << reason;
    EXPECT_EQ(exactEntries(dictionary, c.typed), c.exact);
  }
}

// For "tai" the stored "tai5" is exact, since its digit may go untyped, and "tai5-oan5" is a
// completion although it lies earlier in the file.
TEST(Dictionary, CompletionsComeAfterTheirTypedKey) {
  Dictionary dictionary;
  std::string reason;
  ASSERT_TRUE(dictionary.loadBytes(
      asBytes(zdOf({{"tai5-oan5", "A"}, {"tai5", "B"}, {"ta1-poo1", "C"}, {"thau5", "D"}})), '1',
      &reason));
  EXPECT_EQ(exactEntries(dictionary, "tai"), std::vector<uint32_t>{1});
  EXPECT_EQ(completionEntries(dictionary, "tai", SIZE_MAX), std::vector<uint32_t>{0});
  EXPECT_EQ(completionEntries(dictionary, "t", SIZE_MAX), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(dictionary.key(0), "tai5-oan5");
  EXPECT_EQ(dictionary.output(3), "D");
}

// Only the part after the last slash or backslash counts, in either case. In the first four rows
// the fallback differs from the expected order, so the answer must come from the name.
TEST(Dictionary, OrderFromTheFileName) {
  static const struct {
    const char* name;
    OrderCode fallback;
    OrderCode order;
  } cases[] = {
      {"/x/lkt-qs1.zd", '2', '1'},
      {"/x/lkt-py0.zd", '1', '2'},
      {"C:\\qisong\\LKT-IB3.ZD", '1', '3'},
      {"lkt-ibx", '1', '3'},
      {"/x/other.zd", '1', '1'},
      {"/x/other.zd", '2', '2'},
      {"/lkt-py/x.zd", '1', '1'},
      {"lkt-", '3', '3'},
  };
  for (const auto& c : cases) EXPECT_EQ(orderForName(c.name, c.fallback), c.order) << c.name;
}

TEST(Dictionary, RefusesMalformedBytesWithAReason) {
  // An entry is a length byte and the key, then a length byte and the output. \x21 is 33 and \x41
  // is 65, one past the limits of 32 and 64. Bytes holding a NUL are given with their length, as a
  // plain literal would end there.
  static const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "too short"},
      {"truncated header", le32(24) + "dqs", "header truncated"},
      {"count past the end", zdFile("\x01k\x01v", 2), "entry 1 truncated"},
      {"area past the end", zdFile("\x01k\x01v", 1, 400, 400), "file ends before its entry area"},
      {"size words disagree", zdFile("\x01k\x01v", 1, 4, 5), "size words disagree"},
      {"key length 0", zdFile(std::string("\0\x01v", 3), 1), "key length 0"},
      {"key length 33", zdFile("\x21" + std::string(33, 'k') + "\x01v", 1), "key length 33"},
      {"output length 0", zdFile(std::string("\x01k\0", 3), 1), "output length 0"},
      {"output length 65", zdFile("\x01k\x41" + std::string(65, 'o'), 1), "output length 65"},
      {"negative count", zdFile("", 0x80000000u), "negative"},
      {"bytes behind the area", zdFile("\x01k\x01v", 1) + "x", "after the entry area"},
      {"NUL inside a key", zdFile(std::string("\x02k\0\x01v", 5), 1), "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dictionary dictionary;
    std::string reason;
    EXPECT_FALSE(dictionary.loadBytes(asBytes(c.bytes), '1', &reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // A refused file leaves no entries at all, even where earlier ones were well formed, as entry
    // 0 is in "count past the end".
    EXPECT_TRUE(dictionary.empty());
  }
}

// The sample table as the builder writes it, in the qs and py orders: each
// key is found as stored, without its hyphens, and without hyphens or digits
// (a search of the file's own order misses some of these).
TEST(Dictionary, EveryFormOfTheSampleKeys) {
  // In ib digits count, so a key stripped of its digits would not be found there.
  for (OrderCode order : {'1', '2'}) {
    SCOPED_TRACE(order);
    TempDir dir;
    // The builder calls pass no handle, so the table lives in the builder between them, and they
    // must run as reset, add, sort, write. Each order starts again from the reset.
    ZdReset(0);
    ASSERT_GT(ZdAddFile(EXAMPLES_DIR "/lkt-qs1.txt"), 0);
    ZdSort(order);
    ASSERT_NE(ZdWrite(dir.file("t.zd").c_str(), nullptr), 0);
    Dictionary dictionary;
    std::string reason;
    ASSERT_TRUE(dictionary.load(dir.file("t.zd"), order, &reason)) << reason;
    // Without this a nearly empty table would pass, as the loop below would have little to check.
    ASSERT_GT(dictionary.size(), 20u);
    for (uint32_t i = 0; i < dictionary.size(); ++i) {
      const std::string key(dictionary.key(i));
      std::string noHyphens, bare;
      for (char c : key) {
        if (c != '-') noHyphens += c;
        if (c != '-' && !(c >= '0' && c <= '9')) bare += c;
      }
      for (const std::string& form : {key, noHyphens, bare}) {
        const std::vector<uint32_t> exact = exactEntries(dictionary, form);
        // The entry need only be among the matches, since other keys may share a stripped form.
        EXPECT_NE(std::find(exact.begin(), exact.end(), i), exact.end()) << form;
      }
    }
  }
}
