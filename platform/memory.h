// SPDX-License-Identifier: LGPL-2.1-or-later
// For a long-running process (the input method's daemon) with work on
// threads of its own: giving freed memory back to the system, and keeping
// that work out of the way of the thread users wait on. For a program that
// is asked to hold a large file: how much memory it may still take.
#pragma once

#include <cstddef>
#include <new>

// Returns the free memory of every heap arena to the system where the C
// library can (glibc); does nothing elsewhere.
void returnFreeMemory();

// Lowers the calling thread's scheduling priority, for work that must never
// take the processor from the thread users wait on. Does nothing where the
// system cannot.
void lowerThreadPriority();

// Memory of its own from the system for a block of at least this size,
// returned to it whole when freed: the heap never sees it, so scratch
// memory freed on a worker thread is not kept by that thread's heap, and
// the C library does not raise the size from which it maps blocks itself.
constexpr std::size_t kPagesFrom = 64 * 1024;
void* allocatePages(std::size_t bytes);  // throws std::bad_alloc
void freePages(void* block, std::size_t bytes) noexcept;

// An allocator for the large scratch vectors of a load: their blocks from
// allocatePages when large, from operator new when small.
template <typename T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <typename U>
  PageAllocator(const PageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    return static_cast<T*>(bytes >= kPagesFrom ? allocatePages(bytes) : ::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kPagesFrom)
      freePages(p, bytes);
    else
      ::operator delete(p);
  }
  template <typename U>
  bool operator==(const PageAllocator<U>&) const {
    return true;
  }
};

// About how many bytes this process may still allocate: the least of the
// room left under its address-space and data limits, under its control
// group's memory limit, and of the memory the system has available (free,
// reclaimable and swap). A rough figure, for refusing early what could
// never fit rather than failing halfway.
unsigned long long memoryRoom();
