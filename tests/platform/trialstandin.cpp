// SPDX-License-Identifier: LGPL-2.1-or-later
// Stand-ins for a flag library that passes every structural check and is
// still bad, one way per build (BAD):
//   1 reading the flag crashes, 2 reading it hangs, 3 loading it crashes,
//   4 loading it starts a process that outlives its loader and prints,
//   5 it has ordinal 1 but no ordinal 2, 6 storing the flag crashes,
//   7 loading it ends its loader with status 0, 8 loading it prints 2 GiB,
//   9 loading it starts a process in a session of its own that lives on,
//   10 storing a 1 crashes (storing the value read does not).
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/exports.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t flag = 0;

}  // namespace

STANDIN_EXPORT int32_t standinGet(void) {
  if (BAD == 1) raise(SIGSEGV);
  if (BAD == 2)
    for (;;) pause();
  return flag;
}

STANDIN_EXPORT int32_t standinSet(int32_t value) {
  if (BAD == 6 || (BAD == 10 && value == 1)) raise(SIGILL);
  return flag = value;
}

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
  if (BAD == 7) _exit(0);
  if (BAD == 8) {
    const std::string line(1 << 20, 'x');
    for (int i = 0; i < 2048; ++i)
      if (write(1, line.data(), line.size()) < 0) break;
  }
  if (BAD == 9 && fork() == 0) {
    // Out of the loader's group and session, and orphaned at once.
    setsid();
    if (fork() != 0) _exit(0);
    for (;;) pause();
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
