#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "builder/sortkey.h"
#include "builder/wlkt8.h"
#include "builder/workers.h"

// The key comparisons are not always a consistent order (hyphens make them
// asymmetric), so the exact sequence of comparisons below decides the result
// and must not be "improved". Only what the steps leave free is used: the
// ranges of different partitions never overlap, so they may be sorted in
// any order, also at the same time on several threads, and a comparison
// gives the same answer whenever it is made.

namespace {

// Readable bytes behind the last sort key, for the word-wise comparison.
constexpr size_t kSortkeySlack = 8;
// Tables smaller than this are sorted on the calling thread alone: starting
// threads would cost more than they save.
constexpr int kParallelFrom = 1 << 15;

struct Range {
  int first, end;
  int size() const { return end - first; }
};

// What the partition's steps 6 and 7 leave to sort once it ended at lo and
// hi: up to two ranges, which never overlap.
int subranges(Range range, int lo, int hi, Range out[2]) {
  int count = 0;
  if (hi != range.end - 1 && range.first < hi) out[count++] = {range.first, hi + 1};
  if (lo != range.first && lo < range.end - 1) out[count++] = {lo, range.end};
  return count;
}

// How the two scans of a partition treat one entry against the pivot.
constexpr unsigned char kLowerPasses = 1;  // compare(entry, pivot) < 0
constexpr unsigned char kUpperPasses = 2;  // compare(pivot, entry) < 0

}  // namespace

int wlkt8_::compare(const wlkt1_& a, const wlkt1_& b) const {
  const int byKey = sortkeys_ ? compareSortkeys(order_, {sortkeys_ + a.sortkey, a.head, a.opening},
                                                {sortkeys_ + b.sortkey, b.head, b.opening})
                              : keycmpFor(order_)(a.key(), b.key());
  if (byKey != 0) return byKey;
  return a.number - b.number;
}

void wlkt8_::swap(int i, int j) {
  wlkt1_* entries = entries_.storage();
  const wlkt1_ held = entries[i];
  entries[i] = entries[j];
  entries[j] = held;
}

// One partition of a range of three or more entries, by the steps: the
// middle entry's copy as the pivot, the lower and the upper scan, swaps.
void wlkt8_::partition(int first, int end, int* lowest, int* highest) {
  wlkt1_* const entries = entries_.storage();
  const wlkt1_ pivot = entries[first + (end - first) / 2];
  int lo = first;
  int hi = end - 1;
  do {
    while (compare(entries[lo], pivot) < 0) {
      if (++lo > hi) break;
    }
    // The upper scan always compares once, even when lo has passed hi.
    while (compare(pivot, entries[hi]) < 0) {
      if (--hi < lo) break;
    }
    if (lo <= hi) {
      swap(lo, hi);
      ++lo;
      --hi;
    }
  } while (hi >= lo);
  *lowest = lo;
  *highest = hi;
}

void wlkt8_::qsort(int first, int end) {
  // Pending ranges go on a stack instead of the call stack. The two ranges of
  // one partition never overlap, so their order does not matter; taking the
  // smaller one first keeps the stack within log2(n) entries.
  Range pending[64];
  int depth = 0;
  pending[depth++] = {first, end};
  wlkt1_* const entries = entries_.storage();
  while (depth > 0) {
    const Range range = pending[--depth];
    const int n = range.size();
    if (n <= 1) continue;
    if (n == 2) {
      if (compare(entries[range.first], entries[range.first + 1]) > 0)
        swap(range.first, range.first + 1);
      continue;
    }
    int lo, hi;
    partition(range.first, range.end, &lo, &hi);
    Range next[2];
    const int count = subranges(range, lo, hi, next);
    if (count == 2 && next[0].size() < next[1].size()) std::swap(next[0], next[1]);
    for (int i = 0; i < count; ++i) pending[depth++] = next[i];
  }
}

// The sort on several workers, in two stages.
//
// Large ranges, a level of them at a time: every worker works out, for its
// share of the level's entries, how each scan would treat the entry against
// its range's pivot (a comparison gives the same answer whenever it is
// made); then each range's partition runs on those answers, its scans and
// swaps exactly as the steps say, only without comparing. This puts all
// workers on the first partitions, which would otherwise run on one.
//
// The rest: a shared stack of pending ranges, from which each worker takes
// one, partitions it and hands one part back, until the ranges are small
// enough to sort on their own.
void wlkt8_::sortOnWorkers(WorkerPool& pool) {
  const int n = entries_.count();
  const int workers = pool.size();
  wlkt1_* const entries = entries_.storage();

  std::vector<Range> small;  // for the second stage
  std::vector<Range> level;
  const int large = std::max(n / workers, 1 << 15);
  if (workers >= 3 && n >= large) {
    level.push_back({0, n});
  } else {
    small.push_back({0, n});
  }
  // Answers by position; swapped along with the entries.
  std::vector<unsigned char> answers(workers >= 3 ? static_cast<size_t>(n) : 0);
  while (!level.empty()) {
    std::vector<wlkt1_> pivots;
    for (const Range& range : level) pivots.push_back(entries[range.first + range.size() / 2]);
    struct Share {
      int range, from, to;
    };
    std::vector<Share> shares;
    constexpr int kShare = 1 << 13;
    for (int r = 0; r < static_cast<int>(level.size()); ++r) {
      for (int from = level[r].first; from < level[r].end; from += kShare)
        shares.push_back({r, from, std::min(from + kShare, level[r].end)});
    }
    std::atomic<size_t> nextShare{0};
    pool.run([&](int) {
      for (size_t s; (s = nextShare.fetch_add(1)) < shares.size();) {
        const wlkt1_& pivot = pivots[static_cast<size_t>(shares[s].range)];
        for (int i = shares[s].from; i < shares[s].to; ++i) {
          answers[static_cast<size_t>(i)] =
              static_cast<unsigned char>((compare(entries[i], pivot) < 0 ? kLowerPasses : 0) |
                                         (compare(pivot, entries[i]) < 0 ? kUpperPasses : 0));
        }
      }
    });
    std::vector<int> ends(level.size() * 2);
    std::atomic<size_t> nextRange{0};
    pool.run([&](int) {
      unsigned char* const a = answers.data();
      for (size_t r; (r = nextRange.fetch_add(1)) < level.size();) {
        int lo = level[r].first;
        int hi = level[r].end - 1;
        do {
          while (a[lo] & kLowerPasses) {
            if (++lo > hi) break;
          }
          while (a[hi] & kUpperPasses) {
            if (--hi < lo) break;
          }
          if (lo <= hi) {
            swap(lo, hi);
            std::swap(a[lo], a[hi]);
            ++lo;
            --hi;
          }
        } while (hi >= lo);
        ends[2 * r] = lo;
        ends[2 * r + 1] = hi;
      }
    });
    std::vector<Range> deeper;
    for (size_t r = 0; r < level.size(); ++r) {
      Range next[2];
      const int count = subranges(level[r], ends[2 * r], ends[2 * r + 1], next);
      for (int i = 0; i < count; ++i) (next[i].size() >= large ? deeper : small).push_back(next[i]);
    }
    level.swap(deeper);
  }

  // Ranges up to this size are sorted by the worker that takes them.
  const int alone = std::max(n / (workers * 16), 2048);
  std::sort(small.begin(), small.end(),
            [](const Range& a, const Range& b) { return a.size() < b.size(); });
  std::mutex mutex;
  std::condition_variable changed;
  int busy = 0;
  pool.run([&](int) {
    for (;;) {
      Range range;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !small.empty() || busy == 0; });
        if (small.empty()) return;
        range = small.back();
        small.pop_back();
        ++busy;
      }
      while (range.size() > alone) {
        int lo, hi;
        partition(range.first, range.end, &lo, &hi);
        Range next[2];
        const int count = subranges(range, lo, hi, next);
        if (count == 0) {
          range = {0, 0};
          break;
        }
        if (count == 2) {
          if (next[0].size() > next[1].size()) std::swap(next[0], next[1]);
          {
            std::lock_guard lock(mutex);
            small.push_back(next[1]);
          }
          changed.notify_one();
        }
        range = next[0];
      }
      qsort(range.first, range.end);
      std::lock_guard lock(mutex);
      if (--busy == 0 && small.empty()) changed.notify_all();
    }
  });
}

// Fills the sort-key buffer and each entry's view of its sort key; shares
// of the entries on the pool's workers when there is a pool. Returns the
// buffer, or null when memory for it ran out.
char* wlkt8_::makeSortkeys(WorkerPool* pool) {
  const int n = entries_.count();
  wlkt1_* const entries = entries_.storage();
  const int shares = pool ? pool->size() : 1;
  // A share's sort keys take at most its keys' lengths plus their NULs.
  std::vector<size_t> start(static_cast<size_t>(shares) + 1, 0);
  auto bounds = [n, shares](int share) {
    return Range{static_cast<int>(static_cast<long long>(n) * share / shares),
                 static_cast<int>(static_cast<long long>(n) * (share + 1) / shares)};
  };
  for (int share = 0; share < shares; ++share) {
    const Range range = bounds(share);
    size_t bytes = 0;
    for (int i = range.first; i < range.end; ++i) bytes += entries[i].keylength + 1u;
    start[static_cast<size_t>(share) + 1] = start[static_cast<size_t>(share)] + bytes;
  }
  const size_t room = start.back() + kSortkeySlack;
  if (room > UINT32_MAX) return nullptr;
  char* const buffer = static_cast<char*>(std::malloc(room));
  if (!buffer) return nullptr;
  auto fill = [&](int share) {
    const Range range = bounds(share);
    size_t offset = start[static_cast<size_t>(share)];
    for (int i = range.first; i < range.end; ++i) {
      wlkt1_& entry = entries[i];
      entry.sortkey = static_cast<unsigned>(offset);
      offset += makeSortkey(order_, entry.text, entry.keylength, buffer + offset, entry.head,
                            entry.opening);
    }
    // The gap a share leaves behind its sort keys is read past a NUL only.
    std::memset(buffer + offset, 0, start[static_cast<size_t>(share) + 1] - offset);
  };
  if (pool) {
    pool->run(fill);
  } else {
    fill(0);
  }
  std::memset(buffer + start.back(), 0, kSortkeySlack);
  return buffer;
}

WorkerPool* wlkt8_::workers() {
  if (!pool_) {
    const int cores = std::min(usableCores(), kMostWorkers);
    if (cores <= 1) return nullptr;
    try {
      pool_ = std::make_unique<WorkerPool>(cores);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return pool_->size() > 1 ? pool_.get() : nullptr;
}

void wlkt8_::sort() {
  const int n = entries_.count();
  if (n <= 1) return;
  WorkerPool* const pool = n >= kParallelFrom ? workers() : nullptr;
  // One buffer holds every sort key; without memory for it, each comparison
  // walks the keys themselves, with the same result, only slower.
  if (pool) {
    sortkeys_ = makeSortkeys(pool);
    sortOnWorkers(*pool);
    pool_.reset();
  } else {
    sortkeys_ = makeSortkeys(nullptr);
    qsort(0, n);
  }
  std::free(sortkeys_);
  sortkeys_ = nullptr;
}
