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

// Pairs of keys that one hyphen sets apart and that the check compares in
// full, per entry: past that it is left to the quicksort's steps.
constexpr long long kPairsPerEntry = 2;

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
  return literalIsTheOrder(pool);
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
  // Each merge of two runs shared out in slices of its output, every slice
  // starting where a search finds the elements before it.
  wlkt1_* from = entries;
  wlkt1_* to = spare.get();
  for (int width = 1; width < runs; width *= 2) {
    const int pairs = runs / (2 * width);
    const int slices = std::max(1, runs / pairs);
    pool->run(pairs * slices, [&](int task) {
      const int pair = task / slices, slice = task % slices;
      const int first = bounds[static_cast<size_t>(2 * pair * width)];
      const int middle = bounds[static_cast<size_t>((2 * pair + 1) * width)];
      const int end = bounds[static_cast<size_t>((2 * pair + 2) * width)];
      long long count = 0;
      const auto less = lessCounting(count);
      const wlkt1_* const left = from + first;
      const wlkt1_* const right = from + middle;
      const int leftSize = middle - first, rightSize = end - middle;
      // How many of the first `taken` output elements come from the left.
      auto fromLeft = [&](int taken) {
        int low = std::max(0, taken - rightSize), high = std::min(taken, leftSize);
        while (low < high) {
          const int i = low + (high - low) / 2;  // from the left, taken - i from the right
          if (less(right[taken - i - 1], left[i]))
            high = i;
          else
            low = i + 1;
        }
        return low;
      };
      const int total = end - first;
      const int begin = static_cast<int>(static_cast<long long>(total) * slice / slices);
      const int stop = static_cast<int>(static_cast<long long>(total) * (slice + 1) / slices);
      const int i0 = fromLeft(begin), i1 = fromLeft(stop);
      std::merge(left + i0, left + i1, right + (begin - i0), right + (stop - i1),
                 to + first + begin, less);
      made += count;
    });
    std::swap(from, to);
  }
  if (from != entries) std::memcpy(entries, from, sizeof(wlkt1_) * static_cast<size_t>(n));
  comparisons_ += made.load();
}

// Whether the comparisons, as the steps make them, agree with the literal
// order in which the table now stands. In shares on the workers when there
// are any: the shares only read the table.
bool wlkt8_::literalIsTheOrder(WorkerPool* pool) {
  const int n = entries_.count();
  const wlkt1_* const entries = entries_.storage();
  constexpr int kShare = kEntriesPerShare;
  auto forShares = [pool](int items, auto job) {
    const int shares = (items + kShare - 1) / kShare;
    if (pool) {
      pool->run(shares,
                [&](int share) { job(share * kShare, std::min(items, (share + 1) * kShare)); });
    } else {
      for (int share = 0; share < shares; ++share)
        job(share * kShare, std::min(items, (share + 1) * kShare));
    }
  };
  // Groups of entries with the same sort key, each in number order: the
  // comparisons cannot tell their keys apart. With each entry, the bytes
  // its sort key shares with the one before, kMaxKey + 1 when it is the same.
  constexpr unsigned char kSame = kMaxKey + 1;
  std::vector<int> starts;
  std::vector<unsigned char> shared;
  try {
    shared.resize(static_cast<size_t>(n));
    starts.reserve(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  forShares(n, [&](int from, int to) {
    for (int i = std::max(from, 1); i < to; ++i) {
      const char* const a = viewOf(entries[i - 1]).key;
      const char* const b = viewOf(entries[i]).key;
      int k = 0;
      while (a[k] && a[k] == b[k]) ++k;
      shared[static_cast<size_t>(i)] = static_cast<unsigned char>(a[k] == b[k] ? kSame : k);
    }
  });
  comparisons_ += n - 1;
  // From here on by group: the bytes shared with the group before.
  starts.push_back(0);
  for (int i = 1; i < n; ++i)
    if (shared[static_cast<size_t>(i)] != kSame) {
      shared[starts.size()] = shared[static_cast<size_t>(i)];
      starts.push_back(i);
    }
  const int groups = static_cast<int>(starts.size());
  starts.push_back(n);
  shared[0] = 0;
  // Whether group h begins with the first length bytes of group h - 1.
  auto continues = [&](int h, size_t length) { return shared[static_cast<size_t>(h)] >= length; };

  std::atomic<long long> made{0};
  std::atomic<long long> pairsLeft{kPairsPerEntry * n};
  std::atomic<bool> disagrees{false};
  forShares(groups, [&](int from, int to) {
    long long count = 0;
    auto key = [&](int group) { return viewOf(entries[starts[static_cast<size_t>(group)]]).key; };
    // Whether every entry of group a against every entry of group b, a
    // first, gives the sign the literal order gives.
    auto agrees = [&](int a, int b, int sign) {
      const wlkt1_& first = entries[starts[static_cast<size_t>(a)]];
      const wlkt1_& second = entries[starts[static_cast<size_t>(b)]];
      ++count;
      const int byKey = compareSortkeys(order_, viewOf(first), viewOf(second));
      if (byKey != 0) return signOf(byKey) == sign;
      // By number: the lowest and highest number of each group.
      const int lowA = first.number, lowB = second.number;
      const int highA = entries[starts[static_cast<size_t>(a) + 1] - 1].number;
      const int highB = entries[starts[static_cast<size_t>(b) + 1] - 1].number;
      return sign < 0 ? highA < lowB : lowA > highB;
    };
    auto pairAgrees = [&](int a, int b, int sign) {
      return agrees(a, b, sign) && agrees(b, a, -sign);
    };
    std::vector<std::pair<int, int>> next;  // byte behind the hyphens, group
    auto share = [&] {
      for (int g = from; g < to; ++g) {
        if (disagrees.load(std::memory_order_relaxed)) return false;
        // Neighbours, both ways: where the reasoning above holds, they agree.
        if (g + 1 < groups && !pairAgrees(g, g + 1, -1)) return false;
        // Each key that has a hyphen where others of the same beginning
        // have something else, against each of those. The keys that begin
        // with a given text stand together; each text up to and with a
        // hyphen is taken once, at the first group that begins with it:
        // where it is longer than what the group shares with the one
        // before.
        const char* const text = key(g);
        for (size_t k = shared[static_cast<size_t>(g)]; text[k]; ++k) {
          if (text[k] != '-') continue;
          int hyphenEnd = g + 1;
          while (hyphenEnd < groups && continues(hyphenEnd, k + 1)) ++hyphenEnd;
          const bool before = g > 0 && continues(g, k);
          const bool after = hyphenEnd < groups && continues(hyphenEnd, k);
          if (!before && !after) continue;
          // The groups that begin with the text before the hyphen: fewer
          // to walk than pairs to check.
          int sameStart = g, sameEnd = hyphenEnd;
          while (sameStart > 0 && continues(sameStart, k)) --sameStart;
          while (sameEnd < groups && continues(sameEnd, k)) ++sameEnd;
          // Against a key b without the hyphen, the hyphen's key a first
          // gives the literal order; b first passes over a's hyphens there
          // and meets the byte behind them, which decides unless it is
          // b's own byte. So only those pairs are compared in full. (Not
          // at the first byte, where the qs order's opening check may
          // decide instead.)
          next.clear();
          for (int a = g; a < hyphenEnd; ++a) {
            const char* behind = key(a) + k;
            while (*behind == '-') ++behind;
            next.push_back({k > 0 ? static_cast<signed char>(*behind) : 0, a});
          }
          std::sort(next.begin(), next.end());
          const int lowest = next.front().first, highest = next.back().first;
          for (int b = sameStart; b < sameEnd; ++b) {
            if (b == g) b = hyphenEnd;
            if (b >= sameEnd) break;
            // Literally b's byte there against the hyphen decides.
            const int byte = static_cast<signed char>(key(b)[k]);
            const int sign = signOf(byte - '-');
            auto from = next.begin(), to = next.end();
            if (k > 0) {
              if (sign > 0 ? highest > byte : lowest < byte) return false;
              if (sign > 0 ? highest < byte : lowest > byte) continue;
              from = std::lower_bound(next.begin(), next.end(), std::pair<int, int>{byte, -1});
              to = std::lower_bound(from, next.end(), std::pair<int, int>{byte + 1, -1});
            }
            const long long pairs = to - from;
            if (pairsLeft.fetch_sub(pairs, std::memory_order_relaxed) < pairs) return false;
            for (auto a = from; a != to; ++a)
              if (!pairAgrees(b, a->second, sign)) return false;
          }
        }
      }
      return true;
    };
    try {
      if (!share()) disagrees = true;
    } catch (const std::bad_alloc&) {
      disagrees = true;  // not shown to be an order: the steps sort
    }
    made += count;
  });
  comparisons_ += made.load();
  return !disagrees.load();
}
