// The engine's core without a daemon: the flag shared without the library,
// and when the dictionaries are looked at again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ime/composer.h"
#include "ime/dictionaries.h"
#include "platform/files.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Whether this process has a flag library mapped.
bool mapsFlagLibrary() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() > 4 && line.compare(line.size() - 4, 4, ".dll") == 0) return true;
  return false;
}

class ImeCore : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QISONG_SYSTEM_DIR");
    system_ = dir_.path() + "/drives/c/WINDOWS/SYSTEM32";
    std::filesystem::create_directories(system_);
    dir_.qisong();
  }
  void build(const std::string& name,
             const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string bytes = zdOf(entries);
    const std::string path = dir_.qisong() + "/" + name;
    ASSERT_TRUE(replaceFileWith(path.c_str(), bytes.data(), static_cast<unsigned>(bytes.size())));
  }
  std::vector<std::string> candidates(Dictionaries& d, const std::string& typed) {
    Composer composer(d);
    for (char c : typed) composer.key(Composer::Key::Byte, c);
    std::vector<std::string> out;
    for (const Candidate& c : composer.candidates()) out.push_back(c.big5);
    return out;
  }
  TempDir dir_;
  RuntimeDir runtime_{dir_};
  std::string system_;
};

// The engine shares the flag through its page alone: whatever lies in the
// system directory as qs32zd.dll, the flag is there and the library is never
// mapped into the engine's process.
TEST_F(ImeCore, TheFlagNeedsNoLibraryAndNeverLoadsOne) {
  static const struct {
    const char* name;
    std::string source;  // copied as qs32zd.dll; "" for none, "text" for text
  } cases[] = {
      {"no library", ""},
      {"not a library", "text"},
      {"a library without the two ordinals", "/lib/x86_64-linux-gnu/libm.so.6"},
      {"the real library", QS32ZD_PATH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = system_ + "/qs32zd.dll";
    std::filesystem::remove(target);
    if (c.source == "text")
      writeFile(target, "MZ not a library");
    else if (!c.source.empty() && std::filesystem::exists(c.source))
      std::filesystem::copy_file(c.source, target);
    Dictionaries dictionaries;
    EXPECT_TRUE(dictionaries.flag().bound());
    dictionaries.focusIn();
    EXPECT_FALSE(mapsFlagLibrary());
  }
}

// A page that cannot be shared (here a link in the section file's place)
// leaves the flag unbound: it would hear of no build.
TEST_F(ImeCore, AFlagThatCannotBeSharedIsUnbound) {
  ASSERT_EQ(symlink("/dev/null", (runtime_.path() + "/qs32zd.shared").c_str()), 0);
  ChangeFlag flag;
  EXPECT_FALSE(flag.bound());
  EXPECT_FALSE(flag.takeRaised());
  unlink((runtime_.path() + "/qs32zd.shared").c_str());
  EXPECT_TRUE(flag.bind());
}

// The library in another process raises the flag, as the editor does; the
// engine, which never loads it, sees the raise and lowers it before the
// reload.
TEST_F(ImeCore, TheFlagIsLoweredBeforeTheReload) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  Dictionaries dictionaries;
  Child editor(FLAGCLIENT_PATH, {QS32ZD_PATH});
  ASSERT_EQ(editor.receive(), "loaded 0");
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});

  build("lkt-qs1.zd", {{"ka", "B"}});
  dictionaries.beforeKey();  // no flag: the file is not looked at
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});

  // The editor's build raises the flag: the next key reloads and lowers it.
  editor.send("set 1");
  ASSERT_EQ(editor.receive(), "1");
  dictionaries.beforeKey();
  editor.send("get");
  EXPECT_EQ(editor.receive(), "0");
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"B"});
  EXPECT_FALSE(mapsFlagLibrary());
}

TEST_F(ImeCore, FocusInNoticesChangedFilesThatRaisedNoFlag) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  Dictionaries dictionaries;
  build("lkt-qs1.zd", {{"ka", "B"}});
  build("lkt-qs2.zd", {{"ka", "C"}});
  dictionaries.beforeKey();
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});
  const uint64_t before = dictionaries.generation();
  dictionaries.focusIn();
  EXPECT_EQ(candidates(dictionaries, "ka"), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(dictionaries.generation(), before + 1);
  dictionaries.focusIn();  // nothing changed: nothing read
  EXPECT_EQ(dictionaries.generation(), before + 1);
}

TEST_F(ImeCore, OnlyBytesThatBeginSomeKeyStartAComposition) {
  build("lkt-ib1.zd", {{"-x", "A"}, {"9a", "B"}});
  Dictionaries dictionaries;
  Composer composer(dictionaries);
  static const struct {
    char byte;
    bool starts;
  } cases[] = {{'-', true},  {'9', true},  {'k', true}, {'Z', true},
               {'1', false}, {',', false}, {'~', false}};
  for (const auto& c : cases) {
    EXPECT_EQ(composer.key(Composer::Key::Byte, c.byte).taken, c.starts) << c.byte;
    composer.reset();
  }
  // Other keys start nothing.
  for (Composer::Key key : {Composer::Key::Space, Composer::Key::Enter, Composer::Key::Backspace,
                            Composer::Key::Select, Composer::Key::Other})
    EXPECT_FALSE(composer.key(key, 1).taken);
}

}  // namespace
