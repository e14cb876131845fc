#include "builder/collation.h"

#include "builder/codewalk.h"

namespace {

int value(const char* p) { return static_cast<signed char>(*p); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int keycmp_code(const char* a, const char* b) { return walkCodeOrder(a, b); }

int keycmp_py(const char* a, const char* b) {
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

int keycmp_qs(const char* a, const char* b) {
  const char* const startA = a;
  const char* const startB = b;
  if (*a == 'h') {
    if (*b != 'h') return 0x68 - value(b);
    ++a;
    ++b;
  }
  if (*b == 'h' && *a != 'h') return value(a) - 0x68;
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

KeyCompare keycmpFor(OrderCode order) {
  switch (order) {
    case '2': return keycmp_py;
    case '3': return keycmp_code;
    default: return keycmp_qs;
  }
}
