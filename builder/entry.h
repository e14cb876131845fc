// SPDX-License-Identifier: LGPL-2.1-or-later
// wlkt1_: one dictionary entry.
#pragma once

#include <cstddef>

// How many bytes of its sort key an entry carries itself.
constexpr int kSortHead = 20;

// The sort-key offset of an entry whose whole sort key is in its head.
constexpr unsigned kSortkeyInHead = 0xffffffffu;

struct wlkt1_ {
  // Entry number: the sort's tie-break, the order in which entries were
  // accepted. Not written to the dictionary.
  int number;
  // Where the sort keeps the key as its order compares it (builder/sortkey.h):
  // the first bytes of that key and of the key itself, so that most
  // comparisons never leave the entry array, and for a sort key too long
  // for the head, its offset in the sort's key buffer. Set by the sort for
  // its duration only.
  unsigned sortkey;
  // One block owned by the entry: key, NUL, output, NUL (at most 96 bytes).
  char* text;
  // The lengths of key and output, known when the entry is stored, so that
  // neither the sort nor the writer has to look for the NULs.
  unsigned char keylength;
  unsigned char outputlength;
  char opening[2];
  char head[kSortHead];

  const char* key() const { return text; }
  const char* output() const { return text + keylength + 1; }
};
