// SPDX-License-Identifier: LGPL-2.1-or-later
// The core's failures as the frontends' logs get them: each one line that
// names the file and the reason, said once while the failure lasts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ime/dictionaries.h"
#include "ime/imelog.h"
#include "ime/recentchoices.h"
#include "ime/settingsfile.h"
#include "platform/files.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/tempdir.h"

namespace {

std::mutex linesMutex;
std::vector<std::string> lines;

void capture(std::string_view line) {
  std::lock_guard<std::mutex> lock(linesMutex);
  lines.emplace_back(line);
}

class ImeLog : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QISONG_SYSTEM_DIR");
    std::filesystem::create_directories(dir_.path() + "/drives/c/WINDOWS/SYSTEM32");
    dir_.qisong();
    lines.clear();
    setImeLogSink(capture);
  }
  void TearDown() override { setImeLogSink(nullptr); }
  std::vector<std::string> said() {
    std::lock_guard<std::mutex> lock(linesMutex);
    return lines;
  }
  std::string slot(const std::string& name) { return dir_.qisong() + "/" + name; }
  void put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(
        replaceFileWith(slot(name).c_str(), bytes.data(), static_cast<unsigned>(bytes.size())));
  }
  TempDir dir_;
  RuntimeDir runtime_{dir_};
};

TEST(LogOnce, SaysALineOnceUntilCleared) {
  lines.clear();
  setImeLogSink(capture);
  LogOnce once;
  for (int i = 0; i < 3; ++i) once.say("file a: refused");
  once.say("file a: too large");
  once.say("file a: too large");
  once.clear();
  once.say("file a: too large");
  setImeLogSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"file a: refused", "file a: too large",
                                             "file a: too large"}));
}

// A slot file that cannot be used is said once, at the look that found it,
// not at every key or focus-in after; a slot never built is said never.
// Both ways of loading: at once, and on the loading thread.
TEST_F(ImeLog, ABadDictionaryIsLoggedOnceWhileItLasts) {
  for (const auto loading : {Dictionaries::Loading::Now, Dictionaries::Loading::InBackground}) {
    SCOPED_TRACE(loading == Dictionaries::Loading::Now ? "now" : "in the background");
    lines.clear();
    put("lkt-qs1.zd", zdOf({{"tai5-oan5", "\xa5\x78\xc6\x57"}}));
    put("lkt-qs2.zd", "not a dictionary");
    Dictionaries dictionaries(dir_.qisong(), loading);
    auto look = [&] {
      for (int i = 0; i < 3; ++i) {
        dictionaries.focusIn();
        ASSERT_TRUE(dictionaries.settle(std::chrono::seconds(10)));
        dictionaries.beforeKey();
      }
    };
    look();
    ASSERT_EQ(said().size(), 1u);
    const std::string line = said()[0];
    EXPECT_NE(line.find(slot("lkt-qs2.zd")), std::string::npos) << line;
    EXPECT_GT(line.size(), slot("lkt-qs2.zd").size() + 12) << "a reason: " << line;
    // Mended: nothing to say. Bad again: said again, once.
    put("lkt-qs2.zd", zdOf({{"tai5-gi2", "\xa5\x78\xbb\x79"}}));
    look();
    EXPECT_EQ(said().size(), 1u);
    put("lkt-qs2.zd", "broken again");
    look();
    EXPECT_EQ(said().size(), 2u);
    unlink(slot("lkt-qs2.zd").c_str());
    look();
    EXPECT_EQ(said().size(), 2u);
  }
}

// A settings file the engine refuses (a FIFO, a folder, one too large to
// be settings) leaves the defaults and one line naming it and why, however
// often the engine looks; a changed file is looked at, and said, again. A
// missing file is no failure.
TEST_F(ImeLog, ARefusedSettingsFileIsLoggedOnce) {
  const std::string path = dir_.path() + "/qisong.conf";
  static const struct {
    const char* name;
    void (*make)(const std::string& path);
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"too large",
       [](const std::string& p) {
         writeFile(p, "PageSize=3\n" + std::string(SettingsFile::kMaxBytes, '#'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    std::filesystem::remove_all(path);
    c.make(path);
    SettingsFile file(path);
    ImeSettings settings;
    settings.pageSize = 2;
    for (int i = 0; i < 5; ++i) file.refresh(&settings);
    EXPECT_TRUE(settings == ImeSettings{});
    ASSERT_EQ(said().size(), 1u);
    EXPECT_NE(said()[0].find(path), std::string::npos) << said()[0];
    EXPECT_GT(said()[0].size(), path.size() + 30) << "a reason: " << said()[0];
    // Mended: read, nothing said.
    std::filesystem::remove_all(path);
    writeFile(path, "PageSize=3\n");
    for (int i = 0; i < 3; ++i) file.refresh(&settings);
    EXPECT_EQ(settings.pageSize, 3u);
    std::filesystem::remove_all(path);
    for (int i = 0; i < 3; ++i) file.refresh(&settings);
    EXPECT_EQ(said().size(), 1u);
  }
}

// The recent choices that cannot be read or written are said once each,
// naming the file, never what was chosen.
TEST_F(ImeLog, RecentChoicesThatCannotBeKeptAreLoggedOnce) {
  const std::string path = dir_.path() + "/recent-choices";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // a folder in the file's place
  {
    RecentChoices recent(path);
    ASSERT_EQ(said().size(), 1u);
    for (const char* key : {"tai5-oan5", "tai5-gi2", "chheng1"}) {
      recent.note(key, "\xa5\x78\xc6\x57");
      recent.flush();
    }
  }
  const std::vector<std::string> all = said();
  ASSERT_EQ(all.size(), 2u);
  for (const std::string& line : all) {
    EXPECT_NE(line.find(path), std::string::npos) << line;
    EXPECT_EQ(line.find("tai5"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xa5\x78"), std::string::npos) << line;
  }
  // A missing file is a first start: nothing to say.
  lines.clear();
  RecentChoices fresh(dir_.path() + "/none/recent-choices");
  EXPECT_TRUE(said().empty());
}

}  // namespace
