// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows programs that read dictionaries (zdlookup) are short-lived:
// the memory goes back when they end, and their threads are the only work.
// The room left is the system's figure (windows/win32.cpp).
#include "platform/memory.h"

#include "platform/windows/win32.h"

void returnFreeMemory() {}

void lowerThreadPriority() {}

void* allocatePages(std::size_t bytes) { return ::operator new(bytes); }

void freePages(void* block, std::size_t) noexcept { ::operator delete(block); }

unsigned long long memoryRoom() { return win32::memoryRoom(); }
