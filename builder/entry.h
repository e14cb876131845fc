// wlkt1_: one dictionary entry.
#pragma once

#include <cstring>

struct wlkt1_ {
  // Entry number: the sort's tie-break, the order in which entries were
  // accepted. Not written to the dictionary.
  int number;
  // Where the sort keeps the key as its order compares it (builder/sortkey.h):
  // an offset into the sort's key buffer, and the first bytes of that key
  // and of the key itself, so that most comparisons never leave the entry
  // array. Set by the sort for its duration only.
  unsigned sortkey;
  // One block owned by the entry: key, NUL, output, NUL (at most 96 bytes).
  char* text;
  char head[22];
  char opening[2];

  const char* key() const { return text; }
  const char* output() const { return text + std::strlen(text) + 1; }
};
