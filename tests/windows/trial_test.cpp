// SPDX-License-Identifier: LGPL-2.1-or-later
// The trial of a library on Windows: the real one passes, one that crashes
// or hangs at its first read, or ends its loader early with exit code 0,
// fails without harm to this process, and the helper that hangs is killed
// at the limit.
#include <chrono>
#include <string>

#include "platform/librarytrial.h"
#include "tests/windows/support.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string good = windowsPath(argv[1]), crashes = windowsPath(argv[2]),
                    hangs = windowsPath(argv[3]), exits = windowsPath(argv[4]);
  CHECK("the real library passes", libraryPassesTrial(good.c_str()));
  CHECK("one that crashes fails", !libraryPassesTrial(crashes.c_str()));
  CHECK("and is not loaded", loadLibraryAfterTrial(crashes.c_str()) == nullptr);
  CHECK("one that ends its loader with 0 fails", !libraryPassesTrial(exits.c_str()));
  const auto start = std::chrono::steady_clock::now();
  CHECK("one that hangs fails", !libraryPassesTrial(hangs.c_str(), 300));
  const auto took = std::chrono::steady_clock::now() - start;
  CHECK("at the limit", took < std::chrono::milliseconds(2000));
  HMODULE library = loadLibraryAfterTrial(good.c_str());
  CHECK("the real library loads after its trial", library != nullptr);
  if (library) FreeLibrary(library);
  return checkResult("trial_test");
}
