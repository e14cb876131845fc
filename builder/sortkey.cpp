#include "builder/sortkey.h"

size_t makeSortkey(OrderCode order, const char* key, char* out, char head[kSortHead],
                   char opening[2]) {
  opening[0] = key[0];
  opening[1] = key[0] ? key[1] : '\0';
  const bool dropDigits = order != '3';
  const bool dropCh = order != '2' && order != '3';
  char* end = out;
  for (const char* p = key; *p; ++p) {
    if (dropDigits && *p >= '0' && *p <= '9') continue;
    if (dropCh && *p == 'h' && p > key && p[-1] == 'c') continue;
    *end++ = *p;
  }
  *end = '\0';
  const size_t length = static_cast<size_t>(end - out);
  for (size_t i = 0; i < kSortHead; ++i) head[i] = i < length ? out[i] : '\0';
  return length + 1;
}
