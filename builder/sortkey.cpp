// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/sortkey.h"

size_t makeSortkey(OrderCode order, const char* key, size_t length, char* out, char head[kSortHead],
                   char opening[2]) {
  opening[0] = key[0];
  opening[1] = length ? key[1] : '\0';
  // Every byte is written; one that the order passes over is overwritten
  // by the next, so the loop has no branch that depends on the bytes.
  const unsigned dropDigits = order != '3';
  const unsigned dropCh = order != '2' && order != '3';
  size_t kept = 0;
  unsigned char previous = 0;  // no byte before the key: a leading "h" stays
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    const unsigned drop = (dropDigits & (static_cast<unsigned char>(c - '0') <= 9)) |
                          (dropCh & (c == 'h') & (previous == 'c'));
    out[kept] = static_cast<char>(c);
    kept += 1 - drop;
    previous = c;
  }
  out[kept] = '\0';
  std::memset(head, 0, kSortHead);
  std::memcpy(head, out, kept < kSortHead ? kept : kSortHead);
  return kept + 1;
}
