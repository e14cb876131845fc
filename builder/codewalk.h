// SPDX-License-Identifier: LGPL-2.1-or-later
// The walk every order's comparison ends in, shared by keycmp_qs,
// keycmp_py, keycmp_code and the sort keys. Internal to the builder.
#pragma once

// skip(p, start) says whether the order passes over the byte at p of a key
// that begins at start. Of the bytes left, a "-" in b is passed over, one
// in a only together with one in b; bytes count as signed 8-bit values.
template <typename Skip>
inline int walkOrder(const char* a, const char* b, Skip skip) {
  const char* const startA = a;
  const char* const startB = b;
  for (;;) {
    if (!*a && !*b) return 0;
    if (skip(a, startA)) {
      ++a;
    } else if (skip(b, startB)) {
      ++b;
    } else if (*b == '-') {
      ++b;
      if (*a == '-') ++a;
    } else if (*a == *b) {
      ++a;
      ++b;
    } else {
      return static_cast<signed char>(*a) - static_cast<signed char>(*b);
    }
  }
}

// The code order passes over nothing.
inline int walkCodeOrder(const char* a, const char* b) {
  return walkOrder(a, b, [](const char*, const char*) { return false; });
}
