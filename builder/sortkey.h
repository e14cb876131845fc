// Sort keys: each key as its collation order sees it, made once per sort so
// that each of the sort's many comparisons is cheap.
//
// Every order's walk passes over some bytes of each key on its own (tone
// digits in the qs and py orders, an "h" right after "c" in the qs order)
// and then follows the code order's rules on what is left. So the sort key
// is the key without those bytes, and two sort keys compare with the code
// order's walk, starting behind the bytes they share. The qs order's opening
// check looks at the key's first two bytes as stored. The results are
// exactly those of keycmp_qs, keycmp_py and keycmp_code.
#pragma once

#include <cstddef>

#include "builder/collation.h"

constexpr int kSortHead = 14;

// What a comparison needs of one key: its sort key, that key's first
// kSortHead bytes (NUL-padded), and the key's own first two bytes.
struct SortView {
  const char* key;
  const char* head;
  const char* opening;
};

// Bytes makeSortkey writes for key: the sort key and its NUL.
size_t sortkeySize(const char* key);
// Writes the sort key of key in order into out. At least seven bytes behind
// its NUL must be readable when it is compared.
void makeSortkey(OrderCode order, const char* key, char* out);
// The first kSortHead bytes of a sort key, NUL-padded.
void sortkeyHead(const char* sortkey, char head[kSortHead]);
// The key's first two bytes, the second NUL for a key shorter than two.
void sortkeyOpening(const char* key, char opening[2]);
// The comparison of the two keys these views show.
int compareSortkeys(OrderCode order, const SortView& a, const SortView& b);
