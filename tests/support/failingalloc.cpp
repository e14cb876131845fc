// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/support/failingalloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Written before failFrom is lowered, read after it is.
std::thread::id named;
bool onNamed = true;
// SIZE_MAX stands for no failures.
std::atomic<size_t> failFrom{SIZE_MAX};

bool fails(size_t size) {
  // The acquire pairs with the constructor's release, so a thread that sees the lowered limit also
  // sees named and onNamed.
  if (size < failFrom.load(std::memory_order_acquire)) return false;
  // With OtherThreads, onNamed is false: the named thread compares true and is spared, others
  // compare false and fail.
  return (std::this_thread::get_id() == named) == onNamed;
}

}  // namespace

// The setting is one for the whole process, so objects must not overlap: the later replaces the
// earlier, and either's end stops the failures.
FailingAllocations::FailingAllocations(size_t from, On on) {
  named = std::this_thread::get_id();
  onNamed = on == On::ThisThread;
  failFrom.store(from, std::memory_order_release);
}

FailingAllocations::~FailingAllocations() { failFrom.store(SIZE_MAX, std::memory_order_release); }

// Every plain form of new and delete is replaced, so that each block is
// freed by the allocator that made it.
void* operator new(size_t size) {
  if (fails(size)) throw std::bad_alloc();
  for (;;) {
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* p = std::malloc(size ? size : 1)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program.
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
