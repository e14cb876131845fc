// wlkt1_: one dictionary entry.
#pragma once

#include <cstring>

struct wlkt1_ {
  // Entry number: the sort's tie-break, the order in which entries were
  // accepted. Not written to the dictionary.
  int number;
  // One block owned by the entry: key, NUL, output, NUL (at most 96 bytes).
  char* text;

  const char* key() const { return text; }
  const char* output() const { return text + std::strlen(text) + 1; }
};
