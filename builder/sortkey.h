// SPDX-License-Identifier: LGPL-2.1-or-later
// Sort keys: each key as its collation order sees it, made once per sort so
// that each of the sort's many comparisons is cheap.
//
// Every order's walk passes over some bytes of each key on its own (tone
// digits in the qs and py orders, an "h" right after "c" in the qs order)
// and then follows the code order's rules on what is left. So the sort key
// is the key without those bytes, and two sort keys compare with the code
// order's walk, starting behind the bytes they share. The qs order's opening
// check looks at the key's first two bytes as stored. The results are
// exactly those of keycmp_qs, keycmp_py and keycmp_code.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "builder/codewalk.h"
#include "builder/collation.h"
#include "builder/entry.h"

// What a comparison needs of one key: its sort key, that key's first
// kSortHead bytes (NUL-padded), and the key's own first two bytes.
struct SortView {
  const char* key;
  const char* head;
  const char* opening;
};

// Writes the sort key of key (length bytes, NUL behind them) in order into
// out, and fills head and opening. Returns the bytes written: the sort key
// and its NUL, at most length plus 1. At least seven bytes behind it must be
// readable when it is compared.
size_t makeSortkey(OrderCode order, const char* key, size_t length, char* out, char head[kSortHead],
                   char opening[2]);

// The comparison of the two keys these views show. Inline: the sort makes
// millions of them.
[[gnu::always_inline]] inline int compareSortkeys(OrderCode order, const SortView& a,
                                                  const SortView& b);

// The sort keys compared byte by byte, hyphens counting as the byte they
// are: a total order, and where the comparisons are a consistent order on
// a table, that order (builder/sortconsistent.cpp). Signed bytes, 0 or the
// difference of the deciding bytes.
inline int compareLiterally(const SortView& a, const SortView& b);

// Implementation.

namespace sortkey_detail {

inline int value(char c) { return static_cast<signed char>(c); }

// Moves a and b past the bytes they share, eight at a time; stops at the
// first difference or NUL. Reads up to seven bytes beyond a NUL.
inline void skipCommon(const char*& a, const char*& b) {
  if constexpr (std::endian::native != std::endian::little) return;  // the walk does it all
  for (;;) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    const uint64_t stop = (x ^ y) | ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull);
    if (stop) {
      const int same = __builtin_ctzll(stop) / 8;
      a += same;
      b += same;
      return;
    }
    a += 8;
    b += 8;
  }
}

// Where two heads first differ or end, found eight bytes at a time (the
// second word overlaps the first).
inline int firstDifference(const char* headA, const char* headB) {
  static_assert(kSortHead >= 8);
  for (int at = 0;; at = at + 16 <= kSortHead ? at + 8 : kSortHead - 8) {
    uint64_t x, y;
    std::memcpy(&x, headA + at, 8);
    std::memcpy(&y, headB + at, 8);
    const uint64_t stop = (x ^ y) | ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull);
    if (stop) return at + __builtin_ctzll(stop) / 8;
    if (at == kSortHead - 8) return kSortHead;
  }
}

// Where the walk from a and b, which agree before them, stops within the
// eight bytes from there: the lowest marked byte of the answer is the first
// that differs or ends A's key; 0 when the eight agree.
inline uint64_t walkStop(const char* a, const char* b, uint64_t* x, uint64_t* y) {
  std::memcpy(x, a, 8);
  std::memcpy(y, b, 8);
  return (*x ^ *y) | ((*x - 0x0101010101010101ull) & ~*x & 0x8080808080808080ull);
}

// The walk's answer from the heads, when they decide it. The walk goes
// through the bytes the two keys share side by side (a shared hyphen is
// passed in both) and stops at the first byte where they differ, with
// their difference, unless B's byte is a hyphen; where both end there it
// gives 0. A hyphen of B there is passed over alone, and from there the
// same holds of A against B one byte on, once more. Returns false when the
// walk has to go on.
inline bool walkOnHeads(const char* headA, const char* headB, int* result) {
  static_assert(kSortHead >= 16);
  if constexpr (std::endian::native != std::endian::little) return false;
  for (int at = 0; at < 16; at += 8) {
    uint64_t x, y;
    uint64_t stop = walkStop(headA + at, headB + at, &x, &y);
    if (!stop) continue;
    int shift = __builtin_ctzll(stop) & ~7;
    if (value(static_cast<char>(y >> shift)) == '-') {
      // A's byte there is no hyphen (the two differ): B's alone is passed.
      const int from = at + shift / 8;
      if (from + 9 > kSortHead) return false;
      stop = walkStop(headA + from, headB + from + 1, &x, &y);
      if (!stop) return false;
      shift = __builtin_ctzll(stop) & ~7;
      if (value(static_cast<char>(y >> shift)) == '-') return false;
    }
    *result = value(static_cast<char>(x >> shift)) - value(static_cast<char>(y >> shift));
    return true;
  }
  return false;
}

// The code order's walk from position at of both keys, which agree before
// it: on the heads while they reach, then on the sort keys themselves.
// Out of line: walkFrom() tries the heads' first words before it.
[[gnu::noinline]] inline int walkOn(const SortView& a, const SortView& b, int at) {
  if constexpr (std::endian::native == std::endian::little) {
    const int skip = firstDifference(a.head, b.head);
    if (skip > at) at = skip;
  }
  int ia = at, ib = at;
  while (ia < kSortHead && ib < kSortHead) {
    const char x = a.head[ia], y = b.head[ib];
    if (!x && !y) return 0;
    if (y == '-') {
      ++ib;
      if (x == '-') ++ia;
    } else if (x == y) {
      ++ia;
      ++ib;
    } else {
      return value(x) - value(y);
    }
  }
  const char* keyA = a.key + ia;
  const char* keyB = b.key + ib;
  if (ia == ib) skipCommon(keyA, keyB);
  return walkCodeOrder(keyA, keyB);
}

// walkOn(), decided on the heads' first words where they suffice; the keys
// agree before at, so where the walk starts does not change its answer.
[[gnu::always_inline]] inline int walkFrom(const SortView& a, const SortView& b, int at) {
  int decided;
  if (walkOnHeads(a.head, b.head, &decided)) return decided;
  return walkOn(a, b, at);
}

}  // namespace sortkey_detail

inline int compareSortkeys(OrderCode order, const SortView& a, const SortView& b) {
  if (order == '2' || order == '3') return sortkey_detail::walkFrom(a, b, 0);
  // The qs order's opening check, on the keys' first two bytes as stored.
  int at = 0;
  char nextA = a.opening[0], nextB = b.opening[0];
  if (nextA == 'h') {
    if (nextB != 'h') return 0x68 - sortkey_detail::value(nextB);
    at = 1;  // a leading "h" is never passed over, so both sort keys begin with it
    nextA = a.opening[1];
    nextB = b.opening[1];
  }
  if (nextB == 'h' && nextA != 'h') return sortkey_detail::value(nextA) - 0x68;
  return sortkey_detail::walkFrom(a, b, at);
}

inline int compareLiterally(const SortView& a, const SortView& b) {
  int at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    at = sortkey_detail::firstDifference(a.head, b.head);
  } else {
    while (at < kSortHead && a.head[at] && a.head[at] == b.head[at]) ++at;
  }
  if (at < kSortHead) return sortkey_detail::value(a.head[at]) - sortkey_detail::value(b.head[at]);
  // Equal heads without a NUL: both sort keys are longer than the head.
  const char* keyA = a.key + kSortHead;
  const char* keyB = b.key + kSortHead;
  sortkey_detail::skipCommon(keyA, keyB);
  while (*keyA && *keyA == *keyB) {  // where skipCommon does not run
    ++keyA;
    ++keyB;
  }
  return sortkey_detail::value(*keyA) - sortkey_detail::value(*keyB);
}
