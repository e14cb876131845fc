// SPDX-License-Identifier: LGPL-2.1-or-later
// qs32zd.dll for Windows: one 32-bit flag that every process which loads
// the library sees as the same variable. The flag is the only content of a
// data section of its own, "shared", which the linker marks shared, so the
// loader maps one copy of it into all those processes; when the last of
// them unloads the library, the next load starts again from 0. No file, no
// lock, no per-process state. The exports, with their names and ordinals,
// are in qs32zd.def. Written without <windows.h>: the calling convention
// of the system's exports (WINAPI) is all it needs of it.
#include <cstdint>

#define QS_WINAPI __attribute__((stdcall))

namespace {

// Initialized, so that the section holds data rather than zeroed space.
__attribute__((section("shared"), shared, aligned(4))) int32_t zdChanged = 0;

}  // namespace

// Single aligned loads and stores: a reader sees the old or the new value.
extern "C" int32_t QS_WINAPI isZDchanged(void) {
  return __atomic_load_n(&zdChanged, __ATOMIC_ACQUIRE);
}

extern "C" int32_t QS_WINAPI setZDchanged(int32_t value) {
  __atomic_store_n(&zdChanged, value, __ATOMIC_RELEASE);
  return value;
}

// Nothing to do on attach or detach; success for every notification.
extern "C" int QS_WINAPI DllMain(void*, unsigned long, void*) { return 1; }
