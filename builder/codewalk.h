// The code order's walk, shared by keycmp_code and the sort keys (every
// order's comparison ends in it). Internal to the builder.
#pragma once

// Bytes count as signed 8-bit values. A "-" in b is passed over, one in a
// only together with one in b.
inline int walkCodeOrder(const char* a, const char* b) {
  for (;;) {
    if (!*a && !*b) return 0;
    if (*b == '-') {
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
