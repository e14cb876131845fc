// SPDX-License-Identifier: LGPL-2.1-or-later
// Memory running out, on purpose: while a FailingAllocations lives, every
// allocation of at least `from` bytes made on the threads it names throws
// std::bad_alloc. A test program that uses it has its operator new replaced.
#pragma once

#include <cstddef>

class FailingAllocations {
 public:
  enum class On { ThisThread, OtherThreads };

  FailingAllocations(size_t from, On on);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};
