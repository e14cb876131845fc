// SPDX-License-Identifier: LGPL-2.1-or-later
// qisong-trialload NAME: loads the library NAME as LoadLibraryA does, binds
// ordinals 1 and 2, calls ordinal 1 (a read) once and releases it. Exit
// status 0 when all of that was done; 1 when the library was not found or
// lacks an ordinal. A damaged library that crashes or hangs does so here,
// in a process of its own, not in the program that asked.
// qisong-trialload --version: prints the version.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/library.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "--version") == 0)
    return printVersion("qisong-trialload", stdout) ? 0 : 1;
  HMODULE library = LoadLibraryA(argv[1]);
  if (!library) return 1;
  const auto read = reinterpret_cast<int32_t (*)()>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  const bool bound = read && GetProcAddress(library, MAKEINTRESOURCEA(2));
  if (bound) read();
  FreeLibrary(library);
  return bound ? 0 : 1;
}
