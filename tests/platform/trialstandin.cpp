// SPDX-License-Identifier: LGPL-2.1-or-later
// Stand-ins for a flag library that passes every structural check and is
// still bad, one way per build (BAD):
//   1 reading the flag crashes, 2 reading it hangs, 3 loading it crashes,
//   4 loading it starts a process that outlives its loader and prints,
//   5 it has ordinal 1 but no ordinal 2.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/exports.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

STANDIN_EXPORT int32_t standinGet(void) {
  if (BAD == 1) raise(SIGSEGV);
  if (BAD == 2)
    for (;;) pause();
  return 0;
}

STANDIN_EXPORT int32_t standinSet(int32_t value) { return value; }

__attribute__((constructor)) static void standinStart() {
  if (BAD == 3) raise(SIGSEGV);
  if (BAD == 4) {
    std::printf("noise from the library\n");
    std::fflush(stdout);
    if (fork() == 0) {
      // A child of the trial's process that would live on.
      for (;;) pause();
    }
  }
}

namespace {

const ExportEntry kExports[] = {
    {1, "_isZDchanged@0", reinterpret_cast<void*>(&standinGet)},
    {2, "_setZDchanged@4", reinterpret_cast<void*>(&standinSet)},
};

}  // namespace

STANDIN_EXPORT const ExportDirectory qisong_export_directory = {"qs32zd.dll", 1, BAD == 5 ? 1u : 2u,
                                                                kExports};
