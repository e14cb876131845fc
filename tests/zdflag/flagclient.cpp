// SPDX-License-Identifier: LGPL-2.1-or-later
// A client of qs32zd.dll for the tests: loads it with LoadLibraryA (argv[1],
// a path or a bare name; after "--after-trial" as the editor loads it, only
// when its trial passes), binds both exports by ordinal, then answers lines
// on standard input: "get", "set N", "loop N" (N sets of alternating
// values, reading between them, checking no value is torn).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/library.h"
#include "platform/librarytrial.h"

using IsChanged = int32_t (*)();
using SetChanged = int32_t (*)(int32_t);

int main(int argc, char** argv) {
  const bool afterTrial = argc > 2 && std::strcmp(argv[1], "--after-trial") == 0;
  const char* name = argc > 1 ? argv[afterTrial ? 2 : 1] : "qs32zd.dll";
  HMODULE library = afterTrial ? loadLibraryAfterTrial(name) : LoadLibraryA(name);
  if (!library) {
    std::printf("no library\n");
    return 3;
  }
  auto get = reinterpret_cast<IsChanged>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  auto set = reinterpret_cast<SetChanged>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
  if (!get || !set) {
    std::printf("no exports\n");
    return 4;
  }
  std::printf("loaded %d\n", get());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "get") {
      std::printf("%d\n", get());
    } else if (line.rfind("set ", 0) == 0) {
      std::printf("%d\n", set(static_cast<int32_t>(std::strtol(line.c_str() + 4, nullptr, 0))));
    } else if (line.rfind("loop ", 0) == 0) {
      // Writes values whose four bytes are all alike; any mix is torn.
      const long n = std::strtol(line.c_str() + 5, nullptr, 0);
      const int32_t mine =
          static_cast<int32_t>(0x01010101u * static_cast<uint32_t>(1 + getpid() % 200));
      long torn = 0;
      for (long i = 0; i < n; ++i) {
        set(mine);
        const uint32_t seen = static_cast<uint32_t>(get());
        if (seen != (seen & 0xff) * 0x01010101u) ++torn;
      }
      std::printf("torn %ld wrote %d\n", torn, mine);
    }
    std::fflush(stdout);
  }
  FreeLibrary(library);
  return 0;
}
