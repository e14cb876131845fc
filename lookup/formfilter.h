// SPDX-License-Identifier: LGPL-2.1-or-later
// FormFilter: whether a dictionary may hold a normal form, answered from
// one cache line. Most of the thirty slots hold no entry of a typed key;
// this lets a lookup pass them by without searching their index.
//
// A blocked Bloom filter of six bits per form: never a false "no", a
// false "maybe" for about one typed key in sixteen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FormFilter {
 public:
  // Room for forms distinct normal forms.
  void reset(size_t forms);
  void add(const char* form, size_t length);
  // False only when add was never called with this form since reset.
  bool mayHold(const char* form, size_t length) const;
  void clear();
  size_t memoryBytes() const { return blocks_.capacity() * sizeof(Block); }

 private:
  struct Block {
    uint64_t words[8];
  };
  const Block* blockFor(uint64_t hash) const;
  std::vector<Block> blocks_;
};
