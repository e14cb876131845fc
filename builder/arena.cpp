// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/arena.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

// Cuts blocks off the front of large malloc'd chunks, each linked to the one before it, so
// release() can free them all by walking back from last_. next_ and left_ describe only the chunk
// at last_, which is why allocateApart() links its chunk behind that one.
char* BlockArena::allocate(size_t size) {
  if (size > left_) {
    auto* chunk = static_cast<Chunk*>(std::malloc(kChunkSize));
    if (!chunk) return nullptr;
    chunk->previous = last_;
    last_ = chunk;
    next_ = reinterpret_cast<char*>(chunk + 1);
    // The slack is held back so that even a chunk's last block has readable bytes behind it.
    left_ = kChunkSize - sizeof(Chunk) - kSlack;
  }
  char* block = next_;
  next_ += size;
  left_ -= size;
  return block;
}

void BlockArena::swap(BlockArena& other) noexcept {
  std::swap(last_, other.last_);
  std::swap(next_, other.next_);
  std::swap(left_, other.left_);
}

void BlockArena::release() {
  while (last_) {
    Chunk* previous = last_->previous;
    std::free(last_);
    last_ = previous;
  }
  next_ = nullptr;
  left_ = 0;
}

char* BlockArena::allocateApart(size_t size) {
  // Keeps the sum below from wrapping.
  if (size > SIZE_MAX - sizeof(Chunk) - kSlack) return nullptr;
  auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + size + kSlack));
  if (!chunk) return nullptr;
  if (last_) {
    chunk->previous = last_->previous;  // behind the current chunk, which stays current
    last_->previous = chunk;
  } else {
    chunk->previous = nullptr;
    last_ = chunk;  // full: the next allocate() starts a chunk of its own
    next_ = nullptr;
    left_ = 0;
  }
  return reinterpret_cast<char*>(chunk + 1);
}
