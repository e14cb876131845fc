// SPDX-License-Identifier: LGPL-2.1-or-later
// voids<T>: a growable array of plain values stored contiguously.
//
// Grows by the shared rule (16, double up to 512, then times 1.1). The array
// frees only storage it allocated; it never frees what its elements point to.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "textio/growth.h"

template <typename T>
class voids {
  static_assert(std::is_trivially_copyable_v<T>, "voids moves its elements as bytes");

 public:
  voids() = default;
  voids(const voids&) = delete;
  voids& operator=(const voids&) = delete;
  ~voids() {
    if (owns_) std::free(storage_);
  }

  // Appends item, growing when full. Returns false when memory ran out; the
  // array is then unchanged.
  bool push(const T& item) {
    if (count_ == capacity_) {
      const int grown = nextCapacity(capacity_);
      if (grown <= capacity_ || !resize(grown)) return false;  // full at the largest count
    }
    storage_[count_++] = item;
    return true;
  }
  // Resizes the storage to exactly n elements (n not below count()), keeping
  // them. Returns false when memory ran out; the array is then unchanged.
  bool resize(int n) {
    if (n < 0 || static_cast<size_t>(n) > SIZE_MAX / sizeof(T)) return false;
    void* grown = std::realloc(owns_ ? storage_ : nullptr, sizeof(T) * static_cast<size_t>(n));
    if (!grown && n > 0) return false;
    storage_ = static_cast<T*>(grown);
    capacity_ = n;
    owns_ = true;
    return true;
  }
  // Makes room for count() + more elements, growing as that many push()
  // calls would, to the same capacity. Returns false when memory ran out or
  // the count would not fit; the array is then unchanged.
  bool growfor(int more) {
    if (more < 0 || count_ > INT32_MAX - more) return false;
    const int want = count_ + more;
    int grown = capacity_;
    while (grown < want) {
      const int next = nextCapacity(grown);
      if (next <= grown) return false;
      grown = next;
    }
    return grown == capacity_ || resize(grown);
  }
  // Counts the next more elements as in use; the caller wrote them through
  // storage() after growfor(more).
  void extend(int more) { count_ += more; }
  // Forgets the elements; the storage stays.
  void empty() { count_ = 0; }
  // Forgets the elements and the storage, as a new array, and returns the
  // storage for the caller to free with std::free (null when it owned none).
  T* surrender() {
    T* const storage = owns_ ? storage_ : nullptr;
    storage_ = nullptr;
    count_ = capacity_ = 0;
    owns_ = false;
    return storage;
  }

  T& at(int i) { return storage_[i]; }
  const T& at(int i) const { return storage_[i]; }
  T* storage() { return storage_; }
  const T* storage() const { return storage_; }
  int count() const { return count_; }
  int capacity() const { return capacity_; }

 private:
  T* storage_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  bool owns_ = false;
};
