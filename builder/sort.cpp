#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "builder/sortkey.h"
#include "builder/wlkt8.h"

// The key comparisons are not always a consistent order (hyphens make them
// asymmetric), so the exact sequence of comparisons below decides the result
// and must not be "improved".

namespace {

// Readable bytes behind the last sort key, for the word-wise comparison.
constexpr size_t kSortkeySlack = 8;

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

void wlkt8_::qsort(int first, int end) {
  // Pending ranges go on a stack instead of the call stack. The two ranges of
  // one partition never overlap, so their order does not matter; taking the
  // smaller one first keeps the stack within log2(n) entries.
  struct Range {
    int first, end;
  };
  Range pending[64];
  int depth = 0;
  pending[depth++] = {first, end};
  wlkt1_* const entries = entries_.storage();
  while (depth > 0) {
    const Range range = pending[--depth];
    const int n = range.end - range.first;
    if (n <= 1) continue;
    if (n == 2) {
      if (compare(entries[range.first], entries[range.first + 1]) > 0)
        swap(range.first, range.first + 1);
      continue;
    }
    const wlkt1_ pivot = entries[range.first + n / 2];
    int lo = range.first;
    int hi = range.end - 1;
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

    Range lower{range.first, hi + 1};
    Range upper{lo, range.end};
    const bool sortLower = hi != range.end - 1 && range.first < hi;
    const bool sortUpper = lo != range.first && lo < range.end - 1;
    if (sortLower && sortUpper) {
      const bool lowerSmaller = lower.end - lower.first < upper.end - upper.first;
      pending[depth++] = lowerSmaller ? upper : lower;
      pending[depth++] = lowerSmaller ? lower : upper;
    } else if (sortLower) {
      pending[depth++] = lower;
    } else if (sortUpper) {
      pending[depth++] = upper;
    }
  }
}

void wlkt8_::sort() {
  const int n = entries_.count();
  if (n <= 1) return;
  wlkt1_* const entries = entries_.storage();
  // One buffer holds every sort key (none is longer than its key, so the
  // blocks' size is room enough); without memory for it, each comparison
  // walks the keys themselves, with the same result, only slower.
  const size_t room = static_cast<size_t>(blockbytes_) + kSortkeySlack;
  char* const buffer = room <= UINT32_MAX ? static_cast<char*>(std::malloc(room)) : nullptr;
  if (buffer) {
    unsigned offset = 0;
    for (int i = 0; i < n; ++i) {
      wlkt1_& entry = entries[i];
      entry.sortkey = offset;
      offset += static_cast<unsigned>(
          makeSortkey(order_, entry.text, buffer + offset, entry.head, entry.opening));
    }
    std::memset(buffer + offset, 0, kSortkeySlack);
  }
  sortkeys_ = buffer;
  qsort(0, n);
  sortkeys_ = nullptr;
  std::free(buffer);
}
