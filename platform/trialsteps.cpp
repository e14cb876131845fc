// SPDX-License-Identifier: LGPL-2.1-or-later
#include <cstdint>

#include "platform/library.h"
#include "platform/trialhelper.h"

bool loadBindCallRelease(const char* name, FlagStore store) {
  HMODULE library = LoadLibraryA(name);
  if (!library) return false;
  const auto read = reinterpret_cast<int32_t (*)()>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  const auto set =
      reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
  const bool bound = read && set;
  if (bound) {
    const int32_t value = read();
    set(store == FlagStore::kOne ? 1 : value);
  }
  return FreeLibrary(library) && bound;
}
