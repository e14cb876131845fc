// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/librarytrial.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/damagedcopies.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

std::string standin(int bad) {
  return std::string(LIARS_DIR) + "/trialstandin" + std::to_string(bad) + ".dll";
}

// Whether any process still has the file at path mapped. By its whole path:
// a build beside this one runs the same stand-ins at the same time.
bool mappedAnywhere(const std::string& path) {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream maps(std::string("/proc/") + entry->d_name + "/maps");
    for (std::string line; !found && std::getline(maps, line);)
      found = line.size() >= path.size() &&
              line.compare(line.size() - path.size(), path.size(), path) == 0;
  }
  if (proc) closedir(proc);
  return found;
}

class LibraryTrial : public testing::Test {
 protected:
  TempDir dir_;
  RuntimeDir runtime_{dir_};
};

}  // namespace

// What passes the trial is what loads, binds both ordinals, reads the flag
// and stores it back unchanged, and releases it, in a process of its own
// and within the limit, and says so; the trial's process, all it started
// and all it printed are gone afterwards.
TEST_F(LibraryTrial, OnlyALibraryThatLivesThroughItPasses) {
  writeFile(dir_.file("text.dll"), "not a library\n");
  static const struct {
    const char* name;
    std::string library;
    bool passes;
  } cases[] = {
      {"the real library", QS32ZD_PATH, true},
      {"reading the flag crashes", standin(1), false},
      {"loading crashes", standin(3), false},
      {"loading prints and starts a process", standin(4), true},
      {"no ordinal 2", standin(5), false},
      {"storing the flag crashes", standin(6), false},
      {"loading ends the process with status 0", standin(7), false},
      {"loading prints 2 GiB", standin(8), false},
      {"loading starts a process in a session of its own", standin(9), true},
      {"storing a 1 crashes, storing the value read does not", standin(10), true},
      {"a library that exports nothing", std::string(LIARS_DIR) + "/liar1.dll", false},
      {"no library", dir_.file("text.dll"), false},
      {"nothing there", dir_.file("missing.dll"), false},
      {"an empty name", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(libraryPassesTrial(c.library.c_str()), c.passes);
  }
  // Whatever the libraries started is gone with their trials.
  EXPECT_FALSE(mappedAnywhere(standin(4)));
  EXPECT_FALSE(mappedAnywhere(standin(9)));
  // One that hangs is killed within the limit.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(libraryPassesTrial(standin(2).c_str(), 300));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_LT(took, std::chrono::milliseconds(1300));
  EXPECT_FALSE(mappedAnywhere(standin(2)));
  EXPECT_FALSE(libraryPassesTrial(nullptr));

  // The flag raised in the helper's process is the one every process sees;
  // a library that crashes at it takes only the helper.
  EXPECT_TRUE(raiseFlagInTrial(QS32ZD_PATH));
  EXPECT_FALSE(raiseFlagInTrial(standin(10).c_str()));

  // Loading after the trial: the library itself, or nothing at all.
  HMODULE library = loadLibraryAfterTrial(QS32ZD_PATH);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetProcAddress(library, MAKEINTRESOURCEA(2)), nullptr);
  FreeLibrary(library);
  EXPECT_EQ(loadLibraryAfterTrial(standin(3).c_str()), nullptr);  // would crash this process
  EXPECT_FALSE(mappedAnywhere(standin(3)));
}

// Damaged copies of the real library, loaded as the editor loads it, each
// in a client process: a trial never lets one kill the client, whatever a
// plain load of the same copy does. One at a time: code that only runs
// while another process holds the flag's file (the wait for a starter) is
// run by the client and not by its trial when they meet another loader,
// and that no trial can show.
TEST_F(LibraryTrial, NoDamagedCopyKillsTheClientThatTriesItFirst) {
  const std::vector<DamagedCopy> copies = damagedCopies(QS32ZD_PATH);
  struct Said {
    RunResult plain, tried;
  };
  std::vector<Said> said;
  RunOptions quick;
  quick.timeoutSeconds = 10;
  for (size_t i = 0; i < copies.size(); ++i) {
    const std::string path = dir_.file("copy" + std::to_string(i) + ".dll");
    writeFile(path, copies[i].bytes);
    said.push_back({runProgram(FLAGCLIENT_PATH, {path}, quick),
                    runProgram(FLAGCLIENT_PATH, {"--after-trial", path}, quick)});
  }
  int plainDeaths = 0, loaded = 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(copies[i].name);
    if (said[i].plain.status >= 128) ++plainDeaths;
    EXPECT_LT(said[i].tried.status, 128) << "signal " << said[i].tried.status - 128;
    const std::string first = said[i].tried.out.substr(0, said[i].tried.out.find('\n'));
    // Any value: the copies share one flag, and a damaged one may store into it.
    const bool wasLoaded = first.rfind("loaded ", 0) == 0;
    EXPECT_TRUE(first == "no library" || first == "no exports" || wasLoaded) << first;
    if (wasLoaded) ++loaded;
  }
  std::printf("%zu damaged copies: %d kill a plain load, %d load after their trial\n",
              copies.size(), plainDeaths, loaded);
}
