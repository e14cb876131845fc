// SPDX-License-Identifier: LGPL-2.1-or-later
#include <algorithm>
#include <atomic>
#include <bit>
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
#include "platform/cores.h"

// The key comparisons are not always a consistent order (hyphens make them
// asymmetric), so the exact sequence of comparisons below decides the result
// and must not be "improved". Only what the steps leave free is used: the
// ranges of different partitions never overlap, so they may be sorted in
// any order, also at the same time on several threads, and a comparison
// gives the same answer whenever it is made.
//
// The steps take time quadratic in the table on some shapes (a run of one
// key split by a key below it and one above). Where the comparisons are a
// consistent order, the steps give that order whatever the shape, and any
// sort reaches it; so once the steps have made more comparisons than a table
// of that size needs, the sort checks for that (builder/sortconsistent.cpp),
// and only when the check fails goes back to the steps, from the start.

namespace {

// Readable bytes behind the last sort key of a run, for the word-wise
// comparison.
constexpr size_t kSortkeySlack = 8;

struct Range {
  int first, end;
  int size() const { return end - first; }
};

// What is left to sort once a partition of range ended at lo and hi: up
// to two ranges, which never overlap, neither of them the whole range.
int subranges(Range range, int lo, int hi, Range out[2]) {
  int count = 0;
  if (hi != range.end - 1 && range.first < hi) out[count++] = {range.first, hi + 1};
  if (lo != range.first && lo < range.end - 1) out[count++] = {lo, range.end};
  return count;
}

// How the two scans of a partition treat one entry against the pivot.
constexpr unsigned char kLowerPasses = 1;  // compare(entry, pivot) < 0
constexpr unsigned char kUpperPasses = 2;  // compare(pivot, entry) < 0

// A piece of work on one range of a level: a share of its entries, or a
// run of its swaps (share is then the first swap's number, end one past
// the last).
struct Share {
  int range, share, end;
};

// A partition worked out from the answers of every entry of its range
// against the pivot. Its scans stop only at entries they do not pass, and
// every entry they read still stands where it stood (a swap puts both
// entries behind the scans), so the k-th swap exchanges the k-th stop of
// the lower scan (from the left) with the k-th stop of the upper scan (from
// the right), as long as the first lies left of the second. The entries
// between the stops never move: the swaps can be made in any order.
class Stops {
 public:
  static constexpr int kShare = kEntriesPerShare;

  Stops(Range range, const unsigned char* answers)
      : range_(range),
        answers_(answers),
        lowerIn_(static_cast<size_t>(shares()), 0),
        upperIn_(static_cast<size_t>(shares()), 0) {}

  int shares() const { return (range_.size() + kShare - 1) / kShare; }
  void bounds(int share, int* from, int* to) const {
    *from = range_.first + share * kShare;
    *to = std::min(range_.end, *from + kShare);
  }
  // The stops that share holds, for each scan.
  void counted(int share, int lower, int upper) {
    lowerIn_[static_cast<size_t>(share)] = lower;
    upperIn_[static_cast<size_t>(share)] = upper;
  }

  // Once every share is counted: where the partition ends (lo and hi, as
  // its steps leave them) and how many swaps it makes.
  int finish(int* lowest, int* highest) {
    const int count = shares();
    lowerBefore_.assign(static_cast<size_t>(count), 0);
    upperAfter_.assign(static_cast<size_t>(count), 0);
    for (int s = 1; s < count; ++s)
      lowerBefore_[static_cast<size_t>(s)] =
          lowerBefore_[static_cast<size_t>(s) - 1] + lowerIn_[static_cast<size_t>(s) - 1];
    for (int s = count - 2; s >= 0; --s)
      upperAfter_[static_cast<size_t>(s)] =
          upperAfter_[static_cast<size_t>(s) + 1] + upperIn_[static_cast<size_t>(s) + 1];
    const int lowerStops = lowerBefore_.back() + lowerIn_.back();
    const int upperStops = upperAfter_.front() + upperIn_.front();
    // Swaps k = 1, 2, ... while the k-th lower stop lies left of the k-th
    // upper stop; once not, never again (one moves right, the other left).
    int swaps = 0, beyond = std::min(lowerStops, upperStops) + 1;
    while (beyond - swaps > 1) {
      const int k = swaps + (beyond - swaps) / 2;
      (lower(k) < upper(k) ? swaps : beyond) = k;
    }
    int lo = swaps ? lower(swaps) + 1 : range_.first;
    int hi = swaps ? upper(swaps) - 1 : range_.end - 1;
    if (hi >= lo) {  // one more pass, which swaps nothing but itself
      const int k = swaps + 1;
      if (k <= lowerStops && lower(k) <= hi) {
        const int stop = lower(k);
        // The upper scan stops there too (lo becomes stop + 1 after the
        // swap of the entry with itself), or runs past it.
        lo = k <= upperStops && upper(k) >= stop ? stop + 1 : stop;
        hi = stop - 1;
      } else {
        // The lower scan ran past hi; the upper scan still reads hi once.
        lo = hi + 1;
        if (!(k <= upperStops && upper(k) == hi)) --hi;
      }
    }
    *lowest = lo;
    *highest = hi;
    return swaps;
  }

  // The position of the lower scan's k-th stop (k from 1), and the next
  // stop after one at position.
  int lower(int k) const {
    int share = 0;
    while (lowerBefore_[static_cast<size_t>(share)] + lowerIn_[static_cast<size_t>(share)] < k)
      ++share;
    int at, to;
    bounds(share, &at, &to);
    for (int left = k - lowerBefore_[static_cast<size_t>(share)];; ++at)
      if (!(answers_[at] & kLowerPasses) && --left == 0) return at;
  }
  int nextLower(int position) const {
    do ++position;
    while (answers_[position] & kLowerPasses);
    return position;
  }
  // The same for the upper scan, counting from the right.
  int upper(int k) const {
    int share = shares() - 1;
    while (upperAfter_[static_cast<size_t>(share)] + upperIn_[static_cast<size_t>(share)] < k)
      --share;
    int from, at;
    bounds(share, &from, &at);
    for (int left = k - upperAfter_[static_cast<size_t>(share)];;)
      if (!(answers_[--at] & kUpperPasses) && --left == 0) return at;
  }
  int nextUpper(int position) const {
    do --position;
    while (answers_[position] & kUpperPasses);
    return position;
  }

 private:
  Range range_;
  const unsigned char* answers_;
  std::vector<int> lowerIn_, upperIn_;  // the stops in each share
  std::vector<int> lowerBefore_;        // lower stops in the shares before s
  std::vector<int> upperAfter_;         // upper stops in the shares after s
};

// The comparisons that the steps make on a random table of n entries are
// about 1.25 to 1.45 n log2 n; a little more gives room to ordinary tables
// and keeps what a quadratic shape costs before the check to about what the
// sort of a random table costs.
long long patienceFor(int n) {
  const long long entries = n;
  return entries * (4 + 3 * std::bit_width(static_cast<unsigned>(n)) / 2);
}

// Comparisons batched per worker before they are taken from the allowance.
constexpr int kBatch = 1 << 12;

// Entries a partition judges at a time ahead of a scan, and the ranges from
// which it does: below that a scan's own loop costs less.
constexpr int kBlock = 64;
constexpr int kBlocksFrom = 4 * kBlock;

}  // namespace

// The comparisons the steps may still make, shared by every worker.
class wlkt8_::Allowance {
 public:
  explicit Allowance(long long comparisons) : total_(comparisons), left_(comparisons) {}
  // Takes made comparisons; false once more were made than allowed.
  bool spend(long long made) {
    return left_.fetch_sub(made, std::memory_order_relaxed) - made >= 0;
  }
  long long made() const { return total_ - left_.load(std::memory_order_relaxed); }

 private:
  const long long total_;
  std::atomic<long long> left_;
};

// The comparison as the sort's loops make it: inlined there, where it runs
// tens of millions of times.
[[gnu::always_inline]] inline int wlkt8_::compareInline(const wlkt1_& a, const wlkt1_& b) const {
  const int byKey = sortkeys_ ? compareSortkeys(order_, viewOf(a), viewOf(b))
                              : keycmpFor(order_)(a.key(), b.key());
  if (byKey != 0) return byKey;
  return a.number - b.number;
}

int wlkt8_::compare(const wlkt1_& a, const wlkt1_& b) const { return compareInline(a, b); }

void wlkt8_::swap(int i, int j) {
  wlkt1_* entries = entries_.storage();
  const wlkt1_ held = entries[i];
  entries[i] = entries[j];
  entries[j] = held;
}

// One partition of a range of three or more entries, by the steps: the
// middle entry's copy as the pivot, the lower and the upper scan, swaps.
// Returns the comparisons it made.
int wlkt8_::partition(int first, int end, int* lowest, int* highest) {
  if (end - first >= kBlocksFrom) return partitionInBlocks(first, end, lowest, highest);
  wlkt1_* const entries = entries_.storage();
  const wlkt1_ pivot = entries[first + (end - first) / 2];
  int lo = first;
  int hi = end - 1;
  int made = 0;
  do {
    while (++made, compareInline(entries[lo], pivot) < 0) {
      if (++lo > hi) break;
    }
    // The upper scan always compares once, even when lo has passed hi.
    while (++made, compareInline(pivot, entries[hi]) < 0) {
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
  return made;
}

// The same partition, its comparisons made ahead in blocks. Every entry a
// scan reads still stands where it stood (see Stops), so each scan's stops
// can be found before it gets there: a block of entries is judged at a
// time, with no branch on the answers, which a scan's loop would guess
// wrong about once a stop. The blocks reach no further than the other scan
// has come, and the stops there are taken as the scan would meet them; the
// comparisons counted are those of the steps (the blocks judge at most one
// block more on either side).
int wlkt8_::partitionInBlocks(int first, int end, int* lowest, int* highest) {
  wlkt1_* const entries = entries_.storage();
  const wlkt1_ pivot = entries[first + (end - first) / 2];
  // Each scan's stops found ahead of it, nearest first, and the next
  // position it has not judged.
  int lowerStops[kBlock], upperStops[kBlock];
  int lowerCount = 0, lowerTaken = 0, upperCount = 0, upperTaken = 0;
  int lowerNext = first, upperNext = end - 1;
  int lo = first;
  int hi = end - 1;
  int made = 0;
  for (;;) {
    // The lower scan: to its next stop at or before hi, else past hi.
    int stop = hi + 1;
    for (;;) {
      if (lowerTaken < lowerCount) {
        stop = std::min(lowerStops[lowerTaken], hi + 1);
        break;
      }
      if (lowerNext > hi) break;
      const int to = std::min(lowerNext + kBlock, hi + 1);
      lowerCount = lowerTaken = 0;
      for (int i = lowerNext; i < to; ++i) {
        lowerStops[lowerCount] = i;
        lowerCount += !(compareInline(entries[i], pivot) < 0);
      }
      lowerNext = to;
    }
    made += stop - lo + (stop <= hi);
    lo = stop;
    if (lo > hi) {
      // The upper scan still compares once, at hi.
      ++made;
      if (compareInline(pivot, entries[hi]) < 0) --hi;
      break;
    }
    ++lowerTaken;
    // The upper scan: to its next stop at or after lo, else below lo.
    int upperStop = lo - 1;
    for (;;) {
      if (upperTaken < upperCount) {
        upperStop = std::max(upperStops[upperTaken], lo - 1);
        break;
      }
      if (upperNext < lo) break;
      const int to = std::max(upperNext - kBlock, lo - 1);
      upperCount = upperTaken = 0;
      for (int i = upperNext; i > to; --i) {
        upperStops[upperCount] = i;
        upperCount += !(compareInline(pivot, entries[i]) < 0);
      }
      upperNext = to;
    }
    made += hi - upperStop + (upperStop >= lo);
    hi = upperStop;
    if (hi < lo) break;
    ++upperTaken;
    swap(lo, hi);
    ++lo;
    --hi;
    if (hi < lo) break;
  }
  *lowest = lo;
  *highest = hi;
  return made;
}

void wlkt8_::qsort(int first, int end) {
  Allowance unbounded(LLONG_MAX);
  qsortWithin(first, end, unbounded);
}

// The steps on one range, as long as the allowance lasts. Returns false when
// it ran out; the range is then partly sorted.
bool wlkt8_::qsortWithin(int first, int end, Allowance& allowance) {
  // Pending ranges go on a stack instead of the call stack. The two ranges of
  // one partition never overlap, so their order does not matter; taking the
  // smaller one first keeps the stack within log2(n) entries.
  Range pending[64];
  int depth = 0;
  pending[depth++] = {first, end};
  wlkt1_* const entries = entries_.storage();
  long long made = 0;  // not yet taken from the allowance
  while (depth > 0) {
    if (made >= kBatch) {
      if (!allowance.spend(made)) return false;
      made = 0;
    }
    const Range range = pending[--depth];
    const int n = range.size();
    if (n <= 1) continue;
    if (n == 2) {
      ++made;
      if (compareInline(entries[range.first], entries[range.first + 1]) > 0)
        swap(range.first, range.first + 1);
      continue;
    }
    int lo, hi;
    made += partition(range.first, range.end, &lo, &hi);
    Range next[2];
    const int count = subranges(range, lo, hi, next);
    if (count == 2 && next[0].size() < next[1].size()) std::swap(next[0], next[1]);
    for (int i = 0; i < count; ++i) pending[depth++] = next[i];
  }
  return allowance.spend(made);
}

// The sort on several workers, in two stages.
//
// The first, large ranges, a level of them at a time: every worker works
// out, for its share of the level's entries, how each scan would treat the
// entry against its range's pivot (a comparison gives the same answer
// whenever it is made); from those answers each partition's end and swaps
// follow (see Stops), and the workers make the swaps. This puts all workers
// on the first partitions, which would otherwise run on one.
//
// The rest: a shared stack of pending ranges, from which each worker takes
// one, partitions it and hands one part back, until the ranges are small
// enough to sort on their own.
//
// Returns false when the allowance ran out; the table is then partly sorted.
bool wlkt8_::sortOnWorkers(WorkerPool& pool, Allowance& allowance) {
  const int n = entries_.count();
  const int workers = pool.size();
  wlkt1_* const entries = entries_.storage();

  std::vector<Range> small;  // for the second stage
  std::vector<Range> level;
  // Below this the ranges are many enough to keep the workers busy.
  const int large = std::max(n / 4, 1 << 15);
  if (workers >= 3 && n >= large) {
    level.push_back({0, n});
  } else {
    small.push_back({0, n});
  }
  // Each entry's answers against the pivot of its range, by position, for
  // the level at hand.
  std::vector<unsigned char> answers(workers >= 3 ? static_cast<size_t>(n) : 0);
  while (!level.empty()) {
    long long levelEntries = 0;
    for (const Range& range : level) levelEntries += range.size();
    if (!allowance.spend(2 * levelEntries)) return false;  // two answers an entry
    std::vector<wlkt1_> pivots;
    std::vector<Stops> stops;
    std::vector<Share> shares;
    for (int r = 0; r < static_cast<int>(level.size()); ++r) {
      pivots.push_back(entries[level[r].first + level[r].size() / 2]);
      stops.emplace_back(level[r], answers.data());
      for (int s = 0; s < stops.back().shares(); ++s) shares.push_back({r, s, 0});
    }
    // Each entry against its range's pivot, as each scan would compare it.
    pool.run(static_cast<int>(shares.size()), [&](int task) {
      const size_t s = static_cast<size_t>(task);
      const wlkt1_& pivot = pivots[static_cast<size_t>(shares[s].range)];
      Stops& range = stops[static_cast<size_t>(shares[s].range)];
      int from, to;
      range.bounds(shares[s].share, &from, &to);
      int lower = 0, upper = 0;
      for (int i = from; i < to; ++i) {
        const bool lowerPasses = compareInline(entries[i], pivot) < 0;
        const bool upperPasses = compareInline(pivot, entries[i]) < 0;
        answers[static_cast<size_t>(i)] = static_cast<unsigned char>(
            (lowerPasses ? kLowerPasses : 0) | (upperPasses ? kUpperPasses : 0));
        lower += !lowerPasses;
        upper += !upperPasses;
      }
      range.counted(shares[s].share, lower, upper);
    });
    // Where each partition ends, and its swaps shared out in runs.
    std::vector<int> ends(level.size() * 2);
    std::vector<Share> runs;
    constexpr int kRun = kEntriesPerShare;
    for (size_t r = 0; r < level.size(); ++r) {
      const int swaps = stops[r].finish(&ends[2 * r], &ends[2 * r + 1]);
      for (int k = 1; k <= swaps; k += kRun)
        runs.push_back({static_cast<int>(r), k, std::min(swaps + 1, k + kRun)});
    }
    pool.run(static_cast<int>(runs.size()), [&](int task) {
      const size_t s = static_cast<size_t>(task);
      const Stops& range = stops[static_cast<size_t>(runs[s].range)];
      int lo = range.lower(runs[s].share);
      int hi = range.upper(runs[s].share);
      for (int k = runs[s].share;;) {
        swap(lo, hi);
        if (++k == runs[s].end) break;
        lo = range.nextLower(lo);
        hi = range.nextUpper(hi);
      }
    });
    std::vector<Range> deeper;
    for (size_t r = 0; r < level.size(); ++r) {
      Range parts[2];
      const int count = subranges(level[r], ends[2 * r], ends[2 * r + 1], parts);
      for (int i = 0; i < count; ++i)
        (parts[i].size() >= large ? deeper : small).push_back(parts[i]);
    }
    level.swap(deeper);
  }

  // Ranges up to this size are sorted by the worker that takes them.
  const int alone = std::max(n / (workers * 16), 2048);
  std::sort(small.begin(), small.end(),
            [](const Range& a, const Range& b) { return a.size() < b.size(); });
  // Pending ranges never overlap, and each one handed back is the larger
  // part of a range over alone: room now for as many as can wait at once,
  // so that no worker has to grow the stack.
  small.reserve(small.size() + 2 * static_cast<size_t>(n / alone) + 2);
  std::mutex mutex;
  std::condition_variable changed;
  int busy = 0;
  bool stopped = false;  // the allowance ran out: every worker stops
  pool.run(workers, [&](int) {
    for (;;) {
      Range range;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !small.empty() || busy == 0 || stopped; });
        if (small.empty() || stopped) return;
        range = small.back();
        small.pop_back();
        ++busy;
      }
      bool within = true;
      while (within && range.size() > alone) {
        int lo, hi;
        within = allowance.spend(partition(range.first, range.end, &lo, &hi));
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
      if (within) within = qsortWithin(range.first, range.end, allowance);
      std::lock_guard lock(mutex);
      if (!within) stopped = true;
      if ((--busy == 0 && small.empty()) || stopped) changed.notify_all();
    }
  });
  return !stopped;
}

// Fills each entry's view of its sort key, and the sort-key buffer with
// the sort keys too long for an entry's head; in shares on the pool's
// workers when there is a pool. Returns the buffer, or null when memory for
// it ran out.
char* wlkt8_::makeSortkeys(WorkerPool* pool) {
  const int n = entries_.count();
  wlkt1_* const entries = entries_.storage();
  constexpr int kShare = kEntriesPerShare;
  const int shares = (n + kShare - 1) / kShare;
  // A key shorter than the head has a sort key that fits there; a longer
  // one's sort key takes at most its length and a NUL. Each share's run
  // of the buffer ends in a few readable bytes for the word-wise walk.
  std::vector<size_t> start(static_cast<size_t>(shares) + 1, 0);
  auto forShares = [pool, shares](auto job) {
    if (pool) {
      pool->run(shares, job);
    } else {
      for (int share = 0; share < shares; ++share) job(share);
    }
  };
  forShares([&](int share) {
    const int end = std::min(n, (share + 1) * kShare);
    size_t bytes = kSortkeySlack;
    for (int i = share * kShare; i < end; ++i)
      if (entries[i].keylength >= kSortHead) bytes += entries[i].keylength + 1u;
    start[static_cast<size_t>(share) + 1] = bytes;
  });
  for (int share = 0; share < shares; ++share)
    start[static_cast<size_t>(share) + 1] += start[static_cast<size_t>(share)];
  if (start.back() >= kSortkeyInHead) return nullptr;
  // Not zero-filled: pages that no long sort key lands on stay untouched.
  char* const buffer = static_cast<char*>(std::malloc(start.back() > 0 ? start.back() : 1));
  if (!buffer) return nullptr;
  forShares([&](int share) {
    const int end = std::min(n, (share + 1) * kShare);
    size_t offset = start[static_cast<size_t>(share)];
    for (int i = share * kShare; i < end; ++i) {
      wlkt1_& entry = entries[i];
      char made[kMaxKey + 1];
      const size_t bytes =
          makeSortkey(order_, entry.text, entry.keylength, made, entry.head, entry.opening);
      if (bytes <= static_cast<size_t>(kSortHead)) {
        entry.sortkey = kSortkeyInHead;
      } else {
        std::memcpy(buffer + offset, made, bytes);
        entry.sortkey = static_cast<unsigned>(offset);
        offset += bytes;
      }
    }
    std::memset(buffer + offset, 0, kSortkeySlack);
  });
  return buffer;
}

WorkerPool* wlkt8_::workers(int items) {
  // As many workers as the items keep busy and as cores stand idle now,
  // unless a count was set.
  int wanted =
      mostWorkers_ > 0 ? mostWorkers_ : std::min(idleCores(), std::max(1, items / kItemsPerWorker));
  wanted = std::min(wanted, kMostWorkers);
  if (!pool_ || pool_->size() < wanted) {
    try {
      if (!pool_) {
        if (wanted > 1) pool_ = std::make_unique<WorkerPool>(wanted);
      } else {
        pool_->grow(wanted);
      }
    } catch (const std::bad_alloc&) {
    }
  }
  return pool_ && pool_->size() > 1 ? pool_.get() : nullptr;
}

void wlkt8_::sort() {
  const int n = entries_.count();
  comparisons_ = 0;
  if (n <= 1) return;
  WorkerPool* const pool = n >= kWorkersFrom ? workers(n) : nullptr;
  auto steps = [this, pool, n](long long most) {
    Allowance allowance(most);
    const bool done = pool ? sortOnWorkers(*pool, allowance) : qsortWithin(0, n, allowance);
    comparisons_ += allowance.made();
    return done;
  };
  // One buffer holds every sort key; without memory for it, each comparison
  // walks the keys themselves, with the same result, only slower (and the
  // steps alone sort).
  sortkeys_ = makeSortkeys(pool);
  wlkt1_* const entries = entries_.storage();
  // The order before the sort, for the steps to start from again: entries
  // stand in the order of their numbers, as they were stored, unless the
  // table was sorted before; then a copy keeps it.
  bool numbered = true;
  for (int i = 0; i < n && numbered; ++i) numbered = entries[i].number == i;
  std::vector<wlkt1_> before;
  if (sortkeys_ && !numbered) {
    try {
      before.assign(entries, entries + n);
    } catch (const std::bad_alloc&) {
    }
  }
  const bool canStartAgain = sortkeys_ && (numbered || !before.empty());
  if (!canStartAgain) {
    steps(LLONG_MAX);
  } else if (!steps(patience_ >= 0 ? patience_ : patienceFor(n)) && !sortIfConsistent(pool)) {
    if (numbered) {
      // Each entry back at the position of its number, in place.
      for (int i = 0; i < n; ++i)
        while (entries[i].number != i) std::swap(entries[i], entries[entries[i].number]);
    } else {
      std::copy(before.begin(), before.end(), entries);
    }
    steps(LLONG_MAX);
  }
  std::free(sortkeys_);
  sortkeys_ = nullptr;
}
