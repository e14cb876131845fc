// SPDX-License-Identifier: LGPL-2.1-or-later
// A library whose export directory lies, one way per build (LIE):
//   1 it claims 10^8 entries, 2 its entries lie outside the image,
//   3 an entry's name lies outside it, 4 an entry's address is no export.
// GetProcAddress must find nothing in it and never fault.
#include <cstdint>

#include "platform/exports.h"

#define LIAR_EXPORT extern "C" __attribute__((visibility("default")))

LIAR_EXPORT int32_t liarGet(void) { return 7; }

// A visible constructor: its entry in the initialisation array is set
// through its symbol, not relative to the base, and must load all the same.
LIAR_EXPORT __attribute__((constructor)) void liarStart(void) {}

namespace {

const ExportEntry kExports[] = {
    {1, LIE == 3 ? reinterpret_cast<const char*>(uintptr_t{0x10}) : "_isZDchanged@0",
     LIE == 4 ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&liarGet) + 1)
              : reinterpret_cast<void*>(&liarGet)},
};

}  // namespace

LIAR_EXPORT const ExportDirectory qisong_export_directory = {
    "liar.dll", 1, LIE == 1 ? 100000000u : 1u,
    LIE == 2 ? reinterpret_cast<const ExportEntry*>(uintptr_t{0x1000}) : kExports};
