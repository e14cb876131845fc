// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lookup/formfilter.h"

namespace {

// Six bits of a 512-bit block per form: about 6% false "maybe", for
// three quarters of a byte per form.
constexpr size_t kBitsPerForm = 6;
constexpr int kProbes = 4;

// FNV-1a, then a final mix so that every bit depends on every byte.
uint64_t hashOf(const char* form, size_t length) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(form[i]);
    hash *= 0x100000001b3ull;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return hash;
}

// The probe-th bit of a form within its block: nine bits of the hash each.
unsigned bitFor(uint64_t hash, int probe) {
  return static_cast<unsigned>(hash >> (9 * probe)) & 511u;
}

}  // namespace

void FormFilter::reset(size_t forms) {
  blocks_.assign(forms == 0 ? 0 : (forms * kBitsPerForm + 511) / 512, Block{});
  blocks_.shrink_to_fit();
}

void FormFilter::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
}

// A second mix of the hash chooses the block, apart from the bits in it.
const FormFilter::Block* FormFilter::blockFor(uint64_t hash) const {
  const uint64_t mixed = (hash * 0x9e3779b97f4a7c15ull) >> 32;
  return &blocks_[static_cast<size_t>(mixed * blocks_.size() >> 32)];
}

void FormFilter::add(const char* form, size_t length) {
  if (blocks_.empty()) return;
  const uint64_t hash = hashOf(form, length);
  Block* block = const_cast<Block*>(blockFor(hash));
  for (int probe = 0; probe < kProbes; ++probe) {
    const unsigned bit = bitFor(hash, probe);
    block->words[bit / 64] |= 1ull << (bit % 64);
  }
}

bool FormFilter::mayHold(const char* form, size_t length) const {
  if (blocks_.empty()) return false;
  const uint64_t hash = hashOf(form, length);
  const Block* block = blockFor(hash);
  for (int probe = 0; probe < kProbes; ++probe) {
    const unsigned bit = bitFor(hash, probe);
    if (!(block->words[bit / 64] >> (bit % 64) & 1)) return false;
  }
  return true;
}
