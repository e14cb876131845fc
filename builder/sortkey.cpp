#include "builder/sortkey.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

inline int value(char c) { return static_cast<signed char>(c); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The code order's walk: a "-" in b is passed over, one in a only together
// with one in b.
inline int walkCode(const char* a, const char* b) {
  for (;;) {
    if (!*a && !*b) return 0;
    if (*b == '-') {
      ++b;
      if (*a == '-') ++a;
    } else if (*a == *b) {
      ++a;
      ++b;
    } else {
      return value(*a) - value(*b);
    }
  }
}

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
  static_assert(kSortHead > 8 && kSortHead <= 16);
  for (int at : {0, kSortHead - 8}) {
    uint64_t x, y;
    std::memcpy(&x, headA + at, 8);
    std::memcpy(&y, headB + at, 8);
    const uint64_t stop = (x ^ y) | ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull);
    if (stop) return at + __builtin_ctzll(stop) / 8;
  }
  return kSortHead;
}

// The code order's walk from position at of both keys, which agree before
// it: on the heads while they reach, then on the sort keys themselves.
inline int walkFrom(const SortView& a, const SortView& b, int at) {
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
  return walkCode(keyA, keyB);
}

}  // namespace

size_t sortkeySize(const char* key) { return std::strlen(key) + 1; }

void makeSortkey(OrderCode order, const char* key, char* out) {
  for (const char* p = key; *p; ++p) {
    if (order != '3' && isDigit(*p)) continue;
    if (order != '2' && order != '3' && *p == 'h' && p > key && p[-1] == 'c') continue;
    *out++ = *p;
  }
  *out = '\0';
}

void sortkeyHead(const char* sortkey, char head[kSortHead]) {
  int i = 0;
  for (; i < kSortHead && sortkey[i]; ++i) head[i] = sortkey[i];
  for (; i < kSortHead; ++i) head[i] = '\0';
}

void sortkeyOpening(const char* key, char opening[2]) {
  opening[0] = key[0];
  opening[1] = key[0] ? key[1] : '\0';
}

int compareSortkeys(OrderCode order, const SortView& a, const SortView& b) {
  if (order == '2' || order == '3') return walkFrom(a, b, 0);
  // The qs order's opening check, on the keys' first two bytes as stored.
  int at = 0;
  char nextA = a.opening[0], nextB = b.opening[0];
  if (nextA == 'h') {
    if (nextB != 'h') return 0x68 - value(nextB);
    at = 1;  // a leading "h" is never passed over, so both sort keys begin with it
    nextA = a.opening[1];
    nextB = b.opening[1];
  }
  if (nextB == 'h' && nextA != 'h') return value(nextA) - 0x68;
  return walkFrom(a, b, at);
}
