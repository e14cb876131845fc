// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/sortkey.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// The high bit of each byte of word that is below n (n at most 128), else 0.
uint64_t below(uint64_t word, unsigned n) {
  return ~(((word | kHighs) - kOnes * n) | word) & kHighs;
}

// The high bit of each byte of word that is c.
uint64_t equal(uint64_t word, unsigned char c) { return below(word ^ (kOnes * c), 1); }

}  // namespace

size_t makeSortkey(OrderCode order, const char* key, size_t length, char* out, char head[kSortHead],
                   char opening[2]) {
  opening[0] = key[0];
  opening[1] = length ? key[1] : '\0';
  const unsigned dropDigits = order != '3';
  const unsigned dropCh = order != '2' && order != '3';
  size_t kept = 0;
  unsigned char previous = 0;  // no byte before the key: a leading "h" stays
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time while eight are left: which of them the order
    // passes over, found for all eight at once (a tone digit, an "h" behind
    // a "c", the one before the word counted), then the others kept.
    for (; i + 8 <= length; i += 8) {
      uint64_t word;
      std::memcpy(&word, key + i, 8);
      uint64_t drop = dropDigits ? below(word ^ (kOnes * '0'), 10) : 0;
      if (dropCh) {
        const uint64_t afterC = equal(word, 'c') << 8 | (previous == 'c' ? 0x80u : 0u);
        drop |= equal(word, 'h') & afterC;
      }
      if (!drop) {
        std::memcpy(out + kept, &word, 8);
        kept += 8;
      } else {
        for (int byte = 0; byte < 8; ++byte) {
          out[kept] = static_cast<char>(word >> (8 * byte));
          kept += 1 - (drop >> (8 * byte + 7) & 1);
        }
      }
      previous = static_cast<unsigned char>(word >> 56);
    }
  }
  // Every byte is written; one that the order passes over is overwritten
  // by the next, so the loop has no branch that depends on the bytes.
  for (; i < length; ++i) {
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
