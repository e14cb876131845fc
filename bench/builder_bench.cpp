// SPDX-License-Identifier: LGPL-2.1-or-later
// The builder's sort against std::stable_sort of the same keys with strcmp,
// in one run. The two give different orders (ours follows the collation
// rules); the peer shows what a plain library sort costs on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder/wlkt8.h"

namespace {

// Joins one to four random syllables with hyphens, each ending in a digit from 1 to 8, as in
// "kha3-tai1". Repeats are kept: one-syllable keys have only 21 * 8 = 168 forms, so a large n is
// sure to hold equal keys.
std::vector<std::string> makeKeys(int n) {
  static const char* kSyllables[] = {"a",   "kha", "ka",   "cha",  "chhi",  "tai", "oan",
                                     "gi",  "hoe", "chia", "lang", "peng",  "iu",  "so",
                                     "hak", "hau", "ti",   "bah",  "chiah", "png", "kong"};
  // The fixed seed gives the same keys on each call with the same n, so both benchmarks sort
  // identical data.
  std::mt19937 random(1);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    std::string key;
    const int syllables = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < syllables; ++s) {
      if (s) key += '-';
      key += kSyllables[random() % (sizeof kSyllables / sizeof *kSyllables)];
      key += static_cast<char>('1' + random() % 8);
    }
    keys.push_back(key);
  }
  return keys;
}

void BM_BuilderSort(benchmark::State& state, char order) {
  const std::vector<std::string> keys = makeKeys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled in each iteration, outside the timing, because sorting a table left over from the
    // last round would measure already ordered input.
    wlkt8_ table;
    for (const std::string& key : keys) table.store(key.c_str(), "\xa5\x78");
    table.setorder(order);
    state.ResumeTiming();
    table.sort();
    // Reads a result so the optimizer can't discard the sort; needs at least one key.
    benchmark::DoNotOptimize(table.at(0).number);
  }
}

void BM_StdStableSortPeer(benchmark::State& state) {
  const std::vector<std::string> keys = makeKeys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Only pointers are sorted; they stay valid because keys outlives the loop and is never
    // modified.
    std::vector<const char*> items;
    for (const std::string& key : keys) items.push_back(key.c_str());
    state.ResumeTiming();
    std::stable_sort(items.begin(), items.end(),
                     [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    benchmark::DoNotOptimize(items.front());
  }
}

}  // namespace

// Arg reaches the function as state.range(0), the quoted character as order.
BENCHMARK_CAPTURE(BM_BuilderSort, qs, '1')->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuilderSort, py, '2')->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuilderSort, ib, '3')->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStableSortPeer)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
