// SPDX-License-Identifier: LGPL-2.1-or-later
// The sort's way out of the quicksort's slow shapes: when the key
// comparisons are one consistent order on the table, the steps give that
// order, and so does any sort.
//
// Which order that would be: each comparison walks the two sort keys
// (builder/sortkey.h) to the first byte where they differ. Where neither
// of the two bytes there is a hyphen, it decides by them, and so does the
// literal order (compareLiterally), whichever key comes first; the qs
// order's opening check, which reads the keys' first bytes as stored,
// agrees with it unless the table holds a key that begins with a digit and
// one that begins with "h", or one that begins with "h" and a digit and one
// that begins with "hh". Where one key has a hyphen and the other something
// else, the comparison with the hyphen's key first agrees with the literal
// order too, and the one the other way round passes over the hyphens and
// may not. So the comparisons are a consistent order exactly when each
// such pair agrees both ways (with the entry numbers where the keys compare
// equal), and that order is the literal one, ties by entry number: the
// table is sorted literally and every such pair checked.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "builder/wlkt8.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int signOf(int value) { return (value > 0) - (value < 0); }

// Pairs of keys that one hyphen sets apart the check may look at, per entry:
// past that it is left to the quicksort's steps.
constexpr long long kPairsPerEntry = 16;

}  // namespace

bool wlkt8_::sortIfConsistent(WorkerPool* pool) {
  const int n = entries_.count();
  const wlkt1_* const entries = entries_.storage();
  if (order_ != '2' && order_ != '3') {
    // The opening check reads a digit that the walk would pass over only
    // against a key that begins with "h" (a key that begins with a digit)
    // or with "hh" (one that begins with "h" and a digit).
    bool digitFirst = false, hFirst = false, hDigit = false, hh = false;
    for (int i = 0; i < n; ++i) {
      const char* opening = entries[i].opening;
      digitFirst |= isDigit(opening[0]);
      hFirst |= opening[0] == 'h';
      hDigit |= opening[0] == 'h' && isDigit(opening[1]);
      hh |= opening[0] == 'h' && opening[1] == 'h';
    }
    if ((digitFirst && hFirst) || (hDigit && hh)) return false;
  }
  sortLiterally(pool);
  return literalIsTheOrder();
}

// By sort key, literally, and by number: a consistent order, so that any
// sort gives the same result. Sorted in runs on the workers, then merged.
void wlkt8_::sortLiterally(WorkerPool* pool) {
  const int n = entries_.count();
  wlkt1_* const entries = entries_.storage();
  std::atomic<long long> made{0};
  // The order, counting the comparisons of one worker.
  auto lessCounting = [this](long long& count) {
    return [this, &count](const wlkt1_& a, const wlkt1_& b) {
      ++count;
      const int byKey = compareLiterally(viewOf(a), viewOf(b));
      return byKey < 0 || (byKey == 0 && a.number < b.number);
    };
  };
  int runs = 1;
  while (pool && runs < pool->size()) runs *= 2;
  std::unique_ptr<wlkt1_[]> spare;
  if (runs > 1) spare.reset(new (std::nothrow) wlkt1_[static_cast<size_t>(n)]);
  if (!spare) {
    long long count = 0;
    std::sort(entries, entries + n, lessCounting(count));
    comparisons_ += count;
    return;
  }
  std::vector<int> bounds(static_cast<size_t>(runs) + 1);
  for (int r = 0; r <= runs; ++r)
    bounds[static_cast<size_t>(r)] = static_cast<int>(static_cast<long long>(n) * r / runs);
  pool->run(runs, [&](int r) {
    long long count = 0;
    std::sort(entries + bounds[static_cast<size_t>(r)],
              entries + bounds[static_cast<size_t>(r) + 1], lessCounting(count));
    made += count;
  });
  wlkt1_* from = entries;
  wlkt1_* to = spare.get();
  for (int width = 1; width < runs; width *= 2) {
    pool->run(runs / (2 * width), [&](int pair) {
      const int first = bounds[static_cast<size_t>(2 * pair * width)];
      const int middle = bounds[static_cast<size_t>((2 * pair + 1) * width)];
      const int end = bounds[static_cast<size_t>((2 * pair + 2) * width)];
      long long count = 0;
      std::merge(from + first, from + middle, from + middle, from + end, to + first,
                 lessCounting(count));
      made += count;
    });
    std::swap(from, to);
  }
  if (from != entries) std::memcpy(entries, from, sizeof(wlkt1_) * static_cast<size_t>(n));
  comparisons_ += made.load();
}

// Whether the comparisons, as the steps make them, agree with the literal
// order in which the table now stands.
bool wlkt8_::literalIsTheOrder() {
  const int n = entries_.count();
  const wlkt1_* const entries = entries_.storage();
  // Groups of entries with the same sort key, each in number order: the
  // comparisons cannot tell their keys apart.
  std::vector<int> starts;
  try {
    starts.reserve(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  starts.push_back(0);
  for (int i = 1; i < n; ++i)
    if (compareLiterally(viewOf(entries[i - 1]), viewOf(entries[i])) != 0) starts.push_back(i);
  comparisons_ += n - 1;
  const int groups = static_cast<int>(starts.size());
  starts.push_back(n);
  auto key = [&](int group) { return viewOf(entries[starts[static_cast<size_t>(group)]]).key; };
  // Whether every entry of group a against every entry of group b, a
  // first, gives the sign the literal order gives.
  auto agrees = [&](int a, int b, int sign) {
    const wlkt1_& first = entries[starts[static_cast<size_t>(a)]];
    const wlkt1_& second = entries[starts[static_cast<size_t>(b)]];
    const int byKey = compareSortkeys(order_, viewOf(first), viewOf(second));
    if (byKey != 0) return signOf(byKey) == sign;
    // By number: the lowest and highest number of each group.
    const int lowA = first.number, lowB = second.number;
    const int highA = entries[starts[static_cast<size_t>(a) + 1] - 1].number;
    const int highB = entries[starts[static_cast<size_t>(b) + 1] - 1].number;
    return sign < 0 ? highA < lowB : lowA > highB;
  };
  auto pairAgrees = [&](int a, int b, int sign) {
    comparisons_ += 2;
    return agrees(a, b, sign) && agrees(b, a, -sign);
  };
  // Neighbours, both ways: where the reasoning above holds, they agree.
  for (int g = 0; g + 1 < groups; ++g)
    if (!pairAgrees(g, g + 1, -1)) return false;

  // Each key that has a hyphen where others of the same beginning have
  // something else, against each of those. The keys that begin with a
  // given text stand together, so each set is found by a search.
  auto begins = [&](int group, const char* text, size_t length) {
    return std::strncmp(key(group), text, length) == 0;
  };
  // The first group from 'from' on (or, searching down, the last one down
  // to 'from') that no longer begins with text.
  auto endOf = [&](int from, const char* text, size_t length) {
    int step = 1;
    while (from + step < groups && begins(from + step, text, length)) step *= 2;
    int low = from + step / 2, high = std::min(from + step, groups);  // begins at low, not at high
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      (begins(middle, text, length) ? low : high) = middle;
    }
    return high;
  };
  auto startOf = [&](int from, const char* text, size_t length) {
    int step = 1;
    while (from - step >= 0 && begins(from - step, text, length)) step *= 2;
    int high = from - step / 2, low = std::max(from - step, -1);  // begins at high, not at low
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      (begins(middle, text, length) ? high : low) = middle;
    }
    return high;
  };
  long long pairsLeft = kPairsPerEntry * n;
  for (int g = 0; g < groups; ++g) {
    const char* const text = key(g);
    // Once for each text up to and with a hyphen: at the first group that
    // begins with it, where it is longer than what this group shares with
    // the one before.
    size_t k = 0;
    if (g > 0) {
      const char* const before = key(g - 1);
      while (text[k] && text[k] == before[k]) ++k;
    }
    for (; text[k]; ++k) {
      if (text[k] != '-') continue;
      const int hyphenEnd = endOf(g, text, k + 1);
      const int sameStart = startOf(g, text, k);
      const int sameEnd = endOf(hyphenEnd - 1, text, k);
      const long long others = (g - sameStart) + (sameEnd - hyphenEnd);
      pairsLeft -= others * (hyphenEnd - g);
      if (pairsLeft < 0) return false;
      for (int a = g; a < hyphenEnd; ++a) {
        for (int b = sameStart; b < sameEnd; ++b) {
          if (b == g) b = hyphenEnd;
          if (b >= sameEnd) break;
          // Literally b's byte there against the hyphen decides.
          const int sign = signOf(static_cast<signed char>(key(b)[k]) - '-');
          if (!pairAgrees(b, a, sign)) return false;
        }
      }
    }
  }
  return true;
}
