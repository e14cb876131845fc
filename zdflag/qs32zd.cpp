// SPDX-License-Identifier: LGPL-2.1-or-later
// qs32zd.dll: one 32-bit flag shared by every process of the user that
// loads the library. Exports, by the library's export directory:
//   ordinal 1 "_isZDchanged@0", ordinal 2 "_setZDchanged@4";
// and, as plain C symbols, isZDchanged and setZDchanged on the same flag.
#include "zdflag/qs32zd.h"

#include <cstdint>

#include "layout/layout.h"
#include "platform/exports.h"
#include "zdflag/flagsection.h"

#define QS32ZD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

SharedSection section;

// The section is mapped when the library is loaded, before any client can
// call in; an unusable backing file leaves a private flag, never a failure.
__attribute__((constructor)) void attachSection() { section = mapFlagSection(); }

__attribute__((destructor)) void detachSection() { unmapSharedSection(section); }

}  // namespace

QS32ZD_EXPORT int32_t isZDchanged(void) { return readFlag(section); }

QS32ZD_EXPORT int32_t setZDchanged(int32_t value) { return storeFlag(section, value); }

// The entry point: nothing to do, success for every notification.
QS32ZD_EXPORT int DllMain(void*, unsigned, void*) { return 1; }

namespace {

const ExportEntry kExports[] = {
    {1, "_isZDchanged@0", reinterpret_cast<void*>(&isZDchanged)},
    {2, "_setZDchanged@4", reinterpret_cast<void*>(&setZDchanged)},
};

}  // namespace

QS32ZD_EXPORT const ExportDirectory qisong_export_directory = {kFlagLibraryName, 1, 2, kExports};
