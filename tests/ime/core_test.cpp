// The engine's core without a daemon: the flag library bound or not, and
// when the dictionaries are looked at again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ime/composer.h"
#include "ime/dictionaries.h"
#include "platform/files.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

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

TEST_F(ImeCore, WhatIsNoFlagLibraryLeavesTheFlagUnbound) {
  static const struct {
    const char* name;
    std::string source;  // copied as qs32zd.dll; "" for none
  } cases[] = {
      {"no library", ""},
      {"not a library", "text"},
      {"a library without the two ordinals", "/lib/x86_64-linux-gnu/libm.so.6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = system_ + "/qs32zd.dll";
    std::filesystem::remove(target);
    if (c.source == "text")
      writeFile(target, "MZ not a library");
    else if (!c.source.empty() && std::filesystem::exists(c.source))
      std::filesystem::copy_file(c.source, target);
    ChangeFlag flag;
    EXPECT_FALSE(flag.bound());
    EXPECT_FALSE(flag.takeRaised());
  }
  std::filesystem::copy_file(QS32ZD_PATH, system_ + "/qs32zd.dll",
                             std::filesystem::copy_options::overwrite_existing);
  ChangeFlag flag;
  EXPECT_TRUE(flag.bound());
}

TEST_F(ImeCore, TheFlagIsLoweredBeforeTheReload) {
  std::filesystem::copy_file(QS32ZD_PATH, system_ + "/qs32zd.dll");
  build("lkt-qs1.zd", {{"ka", "A"}});
  Dictionaries dictionaries;
  ChangeFlag other;  // another holder of the library: the editor
  ASSERT_TRUE(other.bound());
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});

  build("lkt-qs1.zd", {{"ka", "B"}});
  dictionaries.beforeKey();  // no flag: the file is not looked at
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});

  // The editor's build raises the flag: the next key reloads and lowers it.
  HMODULE library = LoadLibraryA(QS32ZD_PATH);
  auto raise = reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
  auto read = reinterpret_cast<int32_t (*)()>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  raise(1);
  dictionaries.beforeKey();
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"B"});
  FreeLibrary(library);
}

TEST_F(ImeCore, WithoutTheLibraryFocusInNoticesChangedFiles) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  Dictionaries dictionaries;
  EXPECT_FALSE(dictionaries.flag().bound());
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
