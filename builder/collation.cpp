// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/collation.h"

#include "builder/codewalk.h"

namespace {

int value(const char* p) { return static_cast<signed char>(*p); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int keycmp_code(const char* a, const char* b) { return walkCodeOrder(a, b); }

// Tone digits are passed over.
int keycmp_py(const char* a, const char* b) {
  return walkOrder(a, b, [](const char* p, const char*) { return isDigit(*p); });
}

// Tone digits are passed over, and so is an "h" after a "c" ("ch" sorts as
// "c"); a key that begins with "h" sorts by that "h" first.
int keycmp_qs(const char* a, const char* b) {
  if (*a == 'h') {
    if (*b != 'h') return 0x68 - value(b);
    ++a;
    ++b;
  }
  if (*b == 'h' && *a != 'h') return value(a) - 0x68;
  return walkOrder(a, b, [](const char* p, const char* from) {
    return isDigit(*p) || (*p == 'h' && p > from && p[-1] == 'c');
  });
}

KeyCompare keycmpFor(OrderCode order) {
  switch (order) {
    case '2': return keycmp_py;
    case '3': return keycmp_code;
    default: return keycmp_qs;
  }
}
