// SPDX-License-Identifier: LGPL-2.1-or-later
// The builder's sort on shapes that a quicksort with a middle pivot handles
// badly, each against a random table of the same size in the same run: the
// time as a ratio to the random table's (the best of a few runs each), and
// the comparisons made. Every shape of a consistent order should stay
// within 3 times the random table; the last shape is no consistent order
// in the qs and py orders, where only the quicksort's own steps give its
// result, and it shows what they cost.
//
//   build/bench/sort_shapes_bench [ENTRIES...]   (default 32768 254638 1000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "builder/wlkt8.h"

namespace {

constexpr double kBound = 3.0;

// Keys as bench/gen-table.py writes them: syllables with tone digits
// joined by hyphens.
std::vector<std::string> randomKeys(int n) {
  static const char* const kOnsets[] = {"",  "p",  "ph", "b",  "m", "t",  "th",  "n", "l",
                                        "k", "kh", "g",  "ng", "h", "ch", "chh", "j", "s"};
  static const char* const kRimes[] = {"a",   "i",   "u",    "e",   "o",   "oo", "ai", "au",  "ia",
                                       "iu",  "io",  "ua",   "ui",  "ue",  "an", "in", "un",  "ang",
                                       "ing", "ong", "iong", "ian", "uan", "am", "im", "iam", "ap",
                                       "at",  "ak",  "ip",   "it",  "ik",  "ok", "ah", "eh",  "oh"};
  std::mt19937 random(20261222);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    static const int kSyllables[] = {1, 2, 2, 2, 3, 3, 4};
    const int syllables = kSyllables[random() % 7];
    std::string key;
    for (int s = 0; s < syllables; ++s) {
      if (s) key += '-';
      key += kOnsets[random() % (sizeof kOnsets / sizeof *kOnsets)];
      key += kRimes[random() % (sizeof kRimes / sizeof *kRimes)];
      key += static_cast<char>('1' + random() % 8);
    }
    keys.push_back(key.substr(0, 32));
  }
  return keys;
}

// A run of one key, the middle keys, the run again: n entries in all.
std::vector<std::string> runAround(const std::string& run, int n,
                                   const std::vector<std::string>& middle) {
  const int half = (n - static_cast<int>(middle.size())) / 2;
  std::vector<std::string> keys(static_cast<size_t>(half), run);
  keys.insert(keys.end(), middle.begin(), middle.end());
  keys.resize(static_cast<size_t>(n), run);
  return keys;
}

std::vector<std::string> distinct(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("k" + std::to_string(10000000 + i));
  return keys;
}

// Distinct keys in ascending order, a letter between every two hyphens,
// each key shorter than the one before where it runs out of letters: the
// check of a consistent order has the most to look at.
std::vector<std::string> hyphenated(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    std::string key;
    for (int rest = i, place = 0; place < 8; ++place, rest /= 5) {
      key += place ? "-" : "";
      key += static_cast<char>('a' + rest % 5);
    }
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Keys with others put in the middle, n in all.
std::vector<std::string> amid(std::vector<std::string> keys,
                              const std::vector<std::string>& middle) {
  const size_t n = keys.size();
  keys.insert(keys.begin() + static_cast<long>((n - middle.size()) / 2), middle.begin(),
              middle.end());
  keys.resize(n);
  return keys;
}

// Eight keys with a hyphen after their "a" and all others with a "b"
// there, ascending: each of the eight against each of the others is a pair
// the check must settle.
std::vector<std::string> hyphenAgainstAll(int n) {
  std::vector<std::string> keys = {"a-a", "a-aa", "a-ab", "a-ac", "a-ad", "a-ae", "a-af", "a-ag"};
  for (int i = 0; keys.size() < static_cast<size_t>(n); ++i) {
    std::string key = "ab";
    for (int rest = i, place = 0; place < 9; ++place, rest /= 5)
      key += static_cast<char>('a' + rest % 5);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Up to the middle, then down again.
std::vector<std::string> upAndDown(const std::vector<std::string>& up) {
  const size_t n = up.size();
  std::vector<std::string> keys(up.begin(), up.begin() + static_cast<long>(n / 2));
  keys.insert(keys.end(), keys.rbegin(), keys.rend());
  keys.resize(n, up.back());
  return keys;
}

struct Result {
  double seconds;
  long long comparisons;
};

Result sortOf(const std::vector<std::string>& keys, char order) {
  Result best{1e100, 0};
  for (int run = 0; run < 3; ++run) {
    wlkt8_ table;
    for (const std::string& key : keys) table.store(key.c_str(), "\xa5\x78");
    table.setorder(order);
    const auto start = std::chrono::steady_clock::now();
    table.sort();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best.seconds) best = {seconds, table.comparisons()};
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {32768, 254638, 1000000};
  int over = 0;
  for (int n : sizes) {
    struct Shape {
      const char* name;
      std::vector<std::string> keys;
      bool bounded;
    };
    std::vector<std::string> up = distinct(n);
    std::vector<std::string> organ = upAndDown(up);
    std::vector<std::string> down(up.rbegin(), up.rend());
    // "taia" and "tai-oan" each sort before the other.
    std::vector<std::string> inconsistent = runAround("tai5-oan5", n, {"a", "zz"});
    std::fill(inconsistent.begin() + n / 2 + 1, inconsistent.end(), "taia");
    const Shape shapes[] = {
        {"run, a, zz, run", runAround("tai5-oan5", n, {"a", "zz"}), true},
        {"run, zz, a, run", runAround("tai5-oan5", n, {"zz", "a"}), true},
        {"run of ka1, ka, ka2, run", runAround("ka1", n, {"ka", "ka2"}), true},
        {"one key", std::vector<std::string>(static_cast<size_t>(n), "tai5-oan5"), true},
        {"ascending", up, true},
        {"descending", down, true},
        {"up and down", organ, true},
        {"up and down, hyphen after hyphen", upAndDown(hyphenated(n)), true},
        {"ascending, hyphen after hyphen, a and zz amid", amid(hyphenated(n), {"a", "zz"}), true},
        {"ascending, 8 hyphens against all, a and zz amid", amid(hyphenAgainstAll(n), {"a", "zz"}),
         true},
        {"run, a, zz, run of taia (qs, py: no order)", inconsistent, false},
    };
    const std::vector<std::string> random = randomKeys(n);
    for (char order : {'1', '2', '3'}) {
      const Result peer = sortOf(random, order);
      std::printf("%d entries, order %c: random table %.1f ms, %lld comparisons\n", n, order,
                  peer.seconds * 1e3, peer.comparisons);
      for (const Shape& shape : shapes) {
        if (!shape.bounded && n > 40000) continue;  // minutes
        const Result r = sortOf(shape.keys, order);
        const double ratio = r.seconds / peer.seconds;
        const bool bad = shape.bounded && ratio > kBound;
        over += bad;
        std::printf("  %-36s %9.1f ms %6.2fx %13lld comparisons%s\n", shape.name, r.seconds * 1e3,
                    ratio, r.comparisons, bad ? "  OVER" : "");
      }
    }
  }
  std::printf("%s\n", over ? "some shapes took more than 3x the random table"
                           : "every consistent shape within 3x the random table");
  return over ? 1 : 0;
}
