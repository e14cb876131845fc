// SPDX-License-Identifier: LGPL-2.1-or-later
// The page behind qs32zd.dll's flag on Linux, for the library itself and for
// the programs that share the flag without loading it (the input method,
// zdbuild): one name and one way to read and store it, so that all of them
// see one flag.
#pragma once

#include <cstdint>

#include "platform/sharedsection.h"

// The shared section's file name (platform/sharedsection.h says where the
// file lives and how the processes that map it start it and hold it).
inline constexpr char kFlagSectionName[] = "qs32zd.shared";

// Maps the flag's section: shared with every process of the user that has
// it mapped, or private when it cannot be shared (section.shared false).
inline SharedSection mapFlagSection() {
  return mapSharedSection(kFlagSectionName, sizeof(int32_t));
}

// Single indivisible 32-bit loads and stores, no lock.
inline int32_t readFlag(const SharedSection& section) {
  return __atomic_load_n(static_cast<const int32_t*>(section.data), __ATOMIC_ACQUIRE);
}
inline int32_t storeFlag(const SharedSection& section, int32_t value) {
  __atomic_store_n(static_cast<int32_t*>(section.data), value, __ATOMIC_RELEASE);
  return value;
}
