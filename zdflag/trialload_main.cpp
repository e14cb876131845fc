// SPDX-License-Identifier: LGPL-2.1-or-later
// qisong-trialload [--raise] [--within MS] NAME: loads the library NAME as
// LoadLibraryA does, binds ordinals 1 and 2, reads the flag with ordinal 1,
// stores with ordinal 2 the value just read (with --raise, 1) and releases
// it, all within MS milliseconds (2000 when not given). Exit status
// kTrialDone (66) when all of that was done; 1 when it was not: the
// library was not found, lacks an ordinal, crashed, hung, exited early or
// printed too much. A damaged library does its harm here, in a process of
// its own, not in the program that asked.
// qisong-trialload --version: prints the version.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/library.h"
#include "platform/librarytrial.h"
#include "platform/trialhelper.h"
#include "platform/version.h"
#include "zdflag/qs32zd.h"

namespace {

// What ordinal 2 stores: the value ordinal 1 just read (a trial, which
// changes nothing), or 1 (the flag raised after a build).
enum class FlagStore { kValueRead, kOne };

// Loads name as LoadLibraryA does, binds ordinals 1 and 2, reads the flag,
// stores with ordinal 2 and releases the library. True when every step was
// done.
bool loadBindCallRelease(const char* name, FlagStore store) {
  HMODULE library = LoadLibraryA(name);
  if (!library) return false;
  const auto read = reinterpret_cast<IsZDchangedProc>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  const auto set = reinterpret_cast<SetZDchangedProc>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
  const bool bound = read && set;
  if (bound) {
    const int32_t value = read();
    set(store == FlagStore::kOne ? 1 : value);
  }
  return FreeLibrary(library) && bound;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return printVersion("qisong-trialload", stdout) ? 0 : 1;
  FlagStore store = FlagStore::kValueRead;
  int milliseconds = kTrialMilliseconds;
  int i = 1;
  for (; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--raise") == 0) {
      store = FlagStore::kOne;
    } else if (std::strcmp(argv[i], "--within") == 0 && i + 2 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end || value < 0 || value > 600000) return 2;
      milliseconds = static_cast<int>(value);
    } else {
      return 2;
    }
  }
  if (i + 1 != argc) return 2;
  const char* name = argv[i];
  return runContained([name, store] { return loadBindCallRelease(name, store); }, milliseconds);
}
