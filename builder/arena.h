// SPDX-License-Identifier: LGPL-2.1-or-later
// BlockArena: the storage of the entries' text blocks.
//
// Every entry still has a block of its own, but the blocks are cut from a few
// large chunks instead of a million small allocations: storing and freeing a
// large table costs little, and neighbouring blocks share cache lines.
#pragma once

#include <cstddef>

class BlockArena {
 public:
  BlockArena() = default;
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;
  ~BlockArena() { release(); }

  // A block of size bytes, or null when memory ran out. At least kSlack
  // bytes behind every block can be read (the fast key comparison does).
  static constexpr size_t kSlack = 8;
  char* allocate(size_t size);
  // A run of size bytes in a chunk of its own, to be cut into blocks by the
  // caller (a thread of its own may fill it); null when memory ran out.
  // Freed with the rest; the space left in the current chunk stays in use.
  char* allocateApart(size_t size);
  // Frees every block at once.
  void release();
  // Exchanges the blocks of the two arenas.
  void swap(BlockArena& other) noexcept;

 private:
  struct Chunk {
    Chunk* previous;
  };
  static constexpr size_t kChunkSize = size_t{1} << 18;

  Chunk* last_ = nullptr;
  char* next_ = nullptr;  // free space in the last chunk
  size_t left_ = 0;
};
