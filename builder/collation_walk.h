// The byte walks of the three collation orders, shared by the plain
// comparisons and the sort's fast path. Internal to the builder.
#pragma once

namespace {

inline int value(const char* p) { return static_cast<signed char>(*p); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
      return value(a) - value(b);
    }
  }
}

inline int walkPy(const char* a, const char* b) {
  for (;;) {
    if (!*a && !*b) return 0;
    if (isDigit(*a)) {
      ++a;
    } else if (isDigit(*b)) {
      ++b;
    } else if (*b == '-') {
      ++b;
      if (*a == '-') ++a;
    } else if (*a == *b) {
      ++a;
      ++b;
    } else {
      return value(a) - value(b);
    }
  }
}

// The qs order's opening check on the first bytes: returns the result when it
// decides, else 0 with a and b moved past a leading "h" both keys have.
inline int openQs(const char*& a, const char*& b) {
  if (*a == 'h') {
    if (*b != 'h') return 0x68 - value(b);
    ++a;
    ++b;
  }
  if (*b == 'h' && *a != 'h') return value(a) - 0x68;
  return 0;
}

inline int walkQs(const char* a, const char* b, const char* startA, const char* startB) {
  for (;;) {
    if (!*a && !*b) return 0;
    if (isDigit(*a)) {
      ++a;
    } else if (isDigit(*b)) {
      ++b;
    } else if (*a == 'h' && a > startA && a[-1] == 'c') {
      ++a;
    } else if (*b == 'h' && b > startB && b[-1] == 'c') {
      ++b;
    } else if (*b == '-') {
      ++b;
      if (*a == '-') ++a;
    } else if (*a == *b) {
      ++a;
      ++b;
    } else {
      return value(a) - value(b);
    }
  }
}

}  // namespace
