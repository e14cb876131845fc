// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/writer.h"

#include <climits>

int writer::writeline(const char* text) {
  lastcount_ = writetext(text);
  const int eol = writeeol();
  // A refused part makes the whole line refused, not a small count.
  if (lastcount_ < 0 || eol < 0) return -1;
  return lastcount_ > INT_MAX - eol ? INT_MAX : lastcount_ + eol;
}
