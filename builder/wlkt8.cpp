// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/wlkt8.h"

#include <cstring>

// Fills and empties the entry table: each entry points at one arena block holding key, NUL,
// output, NUL, and the counter and byte total move only once the entry is in the array.
wlkt8_::~wlkt8_() { clear(0); }

int wlkt8_::store(const char* key, const char* output) {
  return store(key, std::strlen(key), output, std::strlen(output));
}

int wlkt8_::store(const char* key, size_t keyLength, const char* output, size_t outputLength) {
  // The two lengths share one block: a 32-byte key leaves 62 bytes for the output, a 1-byte key
  // 93.
  if (keyLength > kMaxKey || keyLength + outputLength + 2 > kMaxBlock) return 0;
  if (full(1, static_cast<long long>(keyLength + outputLength + 2))) return 0;
  char* block = blocks_.allocate(keyLength + outputLength + 2);
  if (!block) return 0;
  // The extra byte is the string's own NUL, so each length must end exactly there.
  std::memcpy(block, key, keyLength + 1);
  std::memcpy(block + keyLength + 1, output, outputLength + 1);
  wlkt1_ entry{};
  entry.number = counter_;
  entry.text = block;
  entry.keylength = static_cast<unsigned char>(keyLength);
  entry.outputlength = static_cast<unsigned char>(outputLength);
  if (!entries_.push(entry)) return 0;  // the block goes with the others
  ++counter_;
  blockbytes_ += static_cast<long long>(keyLength + outputLength + 2);
  return 1;
}

void wlkt8_::clear(int reserve) {
  // Wiped first, as the kept storage would otherwise still point into released blocks.
  for (int i = 0; i < entries_.count(); ++i) entries_.at(i) = wlkt1_{};
  entries_.empty();
  blocks_.release();
  pool_.reset();
  counter_ = 0;
  blockbytes_ = 0;
  if (reserve > entries_.capacity()) entries_.resize(reserve);
}

bool wlkt8_::full(long long entries, long long blockBytes) const {
  // Counts entries in use, not reserved capacity; landing exactly on the limit still fits.
  const long long held = static_cast<long long>(sizeof(wlkt1_)) * entries_.count() + blockbytes_;
  return held + static_cast<long long>(sizeof(wlkt1_)) * entries + blockBytes > maxTableBytes_;
}

void wlkt8_::setorder(char code) { order_ = (code == '2' || code == '3') ? code : '1'; }
