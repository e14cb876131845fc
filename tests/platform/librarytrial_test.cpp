#include "platform/librarytrial.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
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

// Whether any process still has a file of that name mapped.
bool mappedAnywhere(const std::string& name) {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream maps(std::string("/proc/") + entry->d_name + "/maps");
    for (std::string line; !found && std::getline(maps, line);)
      found = line.find(name) != std::string::npos;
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

// What passes the trial is what loads, binds both ordinals and reads the
// flag in a process of its own, within the limit; the trial's process and
// all it started are gone afterwards.
TEST_F(LibraryTrial, OnlyALibraryThatLivesThroughItPasses) {
  writeFile(dir_.file("text.dll"), "not a library\n");
  static const struct {
    const char* name;
    std::string library;
    bool passes;
  } cases[] = {
      {"the real library", QS32ZD_PATH, true},
      {"reading the flag crashes", standin(1), false},
      {"reading the flag hangs", standin(2), false},
      {"loading crashes", standin(3), false},
      {"loading prints and starts a process", standin(4), true},
      {"no ordinal 2", standin(5), false},
      {"a library that exports nothing", std::string(LIARS_DIR) + "/liar1.dll", false},
      {"no library", dir_.file("text.dll"), false},
      {"nothing there", dir_.file("missing.dll"), false},
      {"an empty name", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(libraryPassesTrial(c.library.c_str(), 300), c.passes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
  }
  EXPECT_FALSE(mappedAnywhere("trialstandin2.dll"));
  EXPECT_FALSE(mappedAnywhere("trialstandin4.dll"));
  EXPECT_FALSE(libraryPassesTrial(nullptr));

  // Loading after the trial: the library itself, or nothing at all.
  HMODULE library = loadLibraryAfterTrial(QS32ZD_PATH);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetProcAddress(library, MAKEINTRESOURCEA(2)), nullptr);
  FreeLibrary(library);
  EXPECT_EQ(loadLibraryAfterTrial(standin(3).c_str()), nullptr);  // would crash this process
  EXPECT_FALSE(mappedAnywhere("trialstandin3.dll"));
}

// Damaged copies of the real library, loaded as the editor loads it, each
// in a client process: a trial never lets one kill the client, whatever a
// plain load of the same copy does.
TEST_F(LibraryTrial, NoDamagedCopyKillsTheClientThatTriesItFirst) {
  const std::vector<DamagedCopy> copies = damagedCopies(QS32ZD_PATH);
  std::vector<std::string> paths;
  for (size_t i = 0; i < copies.size(); ++i) {
    paths.push_back(dir_.file("copy" + std::to_string(i) + ".dll"));
    writeFile(paths.back(), copies[i].bytes);
  }
  struct Said {
    RunResult plain, tried;
  };
  std::vector<std::future<Said>> running;
  for (const std::string& path : paths)
    running.push_back(std::async(std::launch::async, [path] {
      RunOptions quick;
      quick.timeoutSeconds = 10;
      return Said{runProgram(FLAGCLIENT_PATH, {path}, quick),
                  runProgram(FLAGCLIENT_PATH, {"--after-trial", path}, quick)};
    }));
  int plainDeaths = 0, loaded = 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    const Said said = running[i].get();
    SCOPED_TRACE(copies[i].name);
    if (said.plain.status >= 128) ++plainDeaths;
    EXPECT_LT(said.tried.status, 128) << "signal " << said.tried.status - 128;
    const std::string first = said.tried.out.substr(0, said.tried.out.find('\n'));
    EXPECT_TRUE(first == "no library" || first == "no exports" || first == "loaded 0") << first;
    if (first == "loaded 0") ++loaded;
  }
  std::printf("%zu damaged copies: %d kill a plain load, %d load after their trial\n",
              copies.size(), plainDeaths, loaded);
}
