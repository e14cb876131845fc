/*
 * Covers registering an input method with fcitx5, first through registerWithFcitx5() directly and
 * then through ImmInstallIMEA(), which also checks the module, returns a handle and keeps a
 * registry file. The tests run against folders inside a TempDir and read back what was written
 * there: the addon and input method descriptions, the icon, the link beside the module and the
 * user's profile. Refusals are tested by what is absent afterwards as well as by the return value.
 */
#include "platform/fcitx5register.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/imm.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

const char kPine[] = "\xab\x43\xaa\x51";  // 青松 in Big5

// A stand-in for an input-method module: 1 and 2 define fcitx5's entry
// point, 0 only calls it.
std::string standin(int kind) {
  // The directory macro is joined to the text by literal concatenation, so it has to expand to a
  // string literal.
  return ADDON_STANDINS_DIR "/addonstandin" + std::to_string(kind) + ".ime";
}

// Each test gets its own folder and module file. The module is the plain text "module", which is
// enough here because registerWithFcitx5() does not refuse it; ImmInstallIMEA() turns away such
// content in the tests further down.
class Fcitx5Register : public testing::Test {
 protected:
  void SetUp() override {
    module_ = dir_.path() + "/system/qs32.ime";
    std::filesystem::create_directories(dir_.path() + "/system");
    writeFile(module_, "module");
  }
  std::string data(const std::string& name) { return readFile(dir_.path() + "/data/" + name); }
  std::string profilePath() { return dir_.path() + "/config/fcitx5/profile"; }
  TempDir dir_;  // XDG folders inside it, no session bus
  std::string module_;
};

TEST_F(Fcitx5Register, WritesDescriptionsAndTheLinkFcitxLoads) {
  const Fcitx5Registration r = registerWithFcitx5(module_, kPine);
  EXPECT_TRUE(r.written);
  // Without a session bus there is no running fcitx5 to notify, yet the files are written all the
  // same.
  EXPECT_FALSE(r.told);
  EXPECT_EQ(r.name, "qisong");
  const std::string addon = data("fcitx5/addon/qisong.conf");
  // The line breaks on both sides pin the whole line, so a longer key ending in Library or extra
  // text after the path would not match.
  EXPECT_NE(addon.find("\nLibrary=" + module_ + "\n"), std::string::npos) << addon;
  EXPECT_NE(addon.find("\nType=SharedLibrary\n"), std::string::npos);
  EXPECT_NE(addon.find("\nCategory=InputMethod\n"), std::string::npos);
  EXPECT_NE(addon.find("\nConfigurable=True\n"), std::string::npos);
  const std::string im = data("fcitx5/inputmethod/qisong.conf");
  for (const char* line : {"Name=青松 (Qisong)", "LangCode=zh_TW", "Addon=qisong", "Label=青",
                           "Icon=fcitx-qisong", "Configurable=True"})
    EXPECT_NE(im.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << im;
  EXPECT_NE(data("icons/hicolor/scalable/apps/fcitx-qisong.svg").find("<svg"), std::string::npos);
  // readlink() does not end its result with a zero byte. The buffer starts zeroed and one byte is
  // held back, so the target can be compared as a C string.
  char target[256] = {};
  ASSERT_GT(readlink((module_ + ".so").c_str(), target, sizeof target - 1), 0);
  // The target is a bare file name, which resolves in the link's own folder.
  EXPECT_STREQ(target, "qs32.ime");
  EXPECT_EQ(readFile(module_ + ".so"), "module");
}

TEST_F(Fcitx5Register, WithoutFcitxTheProfileGetsItKeyboardFirst) {
  EXPECT_TRUE(registerWithFcitx5(module_, kPine).profile);
  const std::string profile = readFile(profilePath());
  // The layout after the hyphen is left open, since the test does not fix which keyboard is
  // chosen.
  const size_t keyboard = profile.find("Name=keyboard-");
  const size_t qisong = profile.find("Name=qisong");
  ASSERT_NE(keyboard, std::string::npos) << profile;
  ASSERT_NE(qisong, std::string::npos) << profile;
  EXPECT_LT(keyboard, qisong);
  EXPECT_NE(profile.find("DefaultIM=keyboard-"), std::string::npos);
  EXPECT_NE(profile.find("[GroupOrder]\n0=Default"), std::string::npos);
  // Once only, however often it is registered.
  EXPECT_TRUE(registerWithFcitx5(module_, kPine).profile);
  // The second registration must leave the profile identical byte for byte, which rules out a
  // second item or a reordered file.
  EXPECT_EQ(readFile(profilePath()), profile);
}

TEST_F(Fcitx5Register, AProfileKeepsItsGroupsAndGainsOneItem) {
  const std::string before =
      "[Groups/0]\nName=Work\nDefault Layout=de\nDefaultIM=chewing\n\n"
      "[Groups/0/Items/0]\nName=keyboard-de\nLayout=\n\n"
      "[Groups/0/Items/1]\nName=chewing\nLayout=\n\n"
      "[Groups/1]\nName=Other\nDefault Layout=us\nDefaultIM=keyboard-us\n\n"
      "[Groups/1/Items/0]\nName=keyboard-us\nLayout=\n\n"
      "[GroupOrder]\n0=Work\n1=Other\n";
  std::filesystem::create_directories(dir_.path() + "/config/fcitx5");
  writeFile(profilePath(), before);
  EXPECT_TRUE(registerWithFcitx5(module_, kPine).profile);
  const std::string after = readFile(profilePath());
  // Group 0 already has items 0 and 1, so the new one is number 2. It must land after chewing and
  // before the next group.
  const std::string added = "[Groups/0/Items/2]\n# Name\nName=qisong\n";
  const size_t at = after.find(added);
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_LT(after.find("Name=chewing"), at);
  EXPECT_LT(at, after.find("[Groups/1]"));
  // Everything that was there is there still, in its order.
  std::string rest = after;
  // Cuts from the new heading through the blank line that closes its block; the 2 covers both line
  // breaks. If anything else had been altered or moved, the remainder would differ from the
  // original.
  rest.erase(at, rest.find("\n\n", at) + 2 - at);
  EXPECT_EQ(rest, before);
}

TEST_F(Fcitx5Register, AProfileItCannotReadIsLeftAlone) {
  std::filesystem::create_directories(dir_.path() + "/config/fcitx5");
  writeFile(profilePath(), "not an ini file\n");
  const Fcitx5Registration r = registerWithFcitx5(module_, kPine);
  EXPECT_TRUE(r.written);
  // The two results are separate: the descriptions are written although the profile could not be
  // extended.
  EXPECT_FALSE(r.profile);
  EXPECT_EQ(readFile(profilePath()), "not an ini file\n");
}

TEST_F(Fcitx5Register, NoPlaceForTheDescriptionsIsNoRegistration) {
  // A regular file where the folder belongs makes creating anything below it fail, for root as
  // well, which removing permissions would not do.
  writeFile(dir_.path() + "/data", "a file where the folder should be");
  EXPECT_FALSE(registerWithFcitx5(module_, kPine).written);
}

TEST_F(Fcitx5Register, ARelativeModulePathIsMadeAbsolute) {
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  EXPECT_TRUE(registerWithFcitx5("system/qs32.ime", kPine).written);
  // The working directory is shared by the whole process, so it is put back before the next check.
  // The check above is an EXPECT, which does not leave the test early and skip this.
  std::filesystem::current_path(cwd);
  EXPECT_NE(data("fcitx5/addon/qisong.conf").find("Library=" + module_ + "\n"), std::string::npos);
}

TEST(Fcitx5Name, ComesFromTheModulesFileName) {
  static const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/s/qs32.ime", "qisong"},
               {"/s/QS32.IME", "qisong"},
               {"/s/my-im.ime", "myim"},
               {"/s/a.b.c", "a"},
               {"/s/.ime", "qisong"}};
  for (const auto& c : cases) EXPECT_EQ(fcitx5NameForModule(c.path), c.name) << c.path;
}

TEST(ImmFcitx5, RegistrationWritesTheDescriptionsAndKeepsItsHandle) {
  TempDir dir;
  // Clears any value inherited from the environment, so that the system folder is the one created
  // below.
  unsetenv("QISONG_SYSTEM_DIR");
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system);
  writeFile(system + "/qs32.ime", readFile(standin(1)));
  const HKL first = ImmInstallIMEA("qs32.ime", kPine);
  EXPECT_EQ(first, 0xE0010404u);
  // Installing the same module again gives back the handle it already has, not a new one.
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), first);
  EXPECT_NE(readFile(dir.path() + "/data/fcitx5/addon/qisong.conf")
                .find("Library=" + system + "/qs32.ime\n"),
            std::string::npos);
  // With nowhere to write the descriptions there is no registration.
  std::filesystem::remove_all(dir.path() + "/data");
  // With a file in place of the data folder the install fails, even though the same module was
  // registered a moment ago.
  writeFile(dir.path() + "/data", "x");
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0u);
}

// A module cut one byte short of the end of its loadable segments.
std::string cutInsideImage(std::string bytes) {
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(bytes.data());
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(bytes.data() + header->e_phoff);
  // The image ends where the furthest loadable segment ends in the file. A segment at offset 8192
  // with 768 bytes gives 8960, and the copy keeps 8959. Cutting at the end of the file instead
  // might lose only section headers, which loading does not need.
  size_t end = 0;
  for (unsigned i = 0; i < header->e_phnum; ++i)
    if (segments[i].p_type == PT_LOAD)
      end = std::max<size_t>(end, segments[i].p_offset + segments[i].p_filesz);
  bytes.resize(end - 1);
  return bytes;
}

// Only a module fcitx5 could load as an addon is registered; anything else
// leaves no trace: no handle, no registry line, no descriptions, no link and
// no profile entry.
TEST(ImmFcitx5, WhatIsNoInputMethodIsNotRegistered) {
  TempDir dir;
  unsetenv("QISONG_SYSTEM_DIR");
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system);
  const std::string module = readFile(standin(1));
  // Changes one header field in a copy of a good module, so each such case has a single reason to
  // be refused.
  const auto withHeader = [&](void (*change)(ElfW(Ehdr)*)) {
    std::string bytes = module;
    change(reinterpret_cast<ElfW(Ehdr)*>(bytes.data()));
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", "garbage\n"},
      {"empty", ""},
      {"the flag library", readFile(QS32ZD_PATH)},
      {"a library that only calls the entry point", readFile(standin(0))},
      {"a module cut short", cutInsideImage(module)},
      {"only its ELF header", module.substr(0, sizeof(ElfW(Ehdr)))},
      {"another machine's", withHeader([](ElfW(Ehdr) * h) {
         // Picks the other of two machines, so the module is foreign whether the tests run on
         // x86-64 or on AArch64.
         h->e_machine = h->e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
       })},
      {"another word size", withHeader([](ElfW(Ehdr) * h) { h->e_ident[EI_CLASS] ^= 3; })},
      {"a program", withHeader([](ElfW(Ehdr) * h) { h->e_type = ET_EXEC; })},
#ifdef QS32IME_PATH
      {"qs32.ime cut inside its image", cutInsideImage(readFile(QS32IME_PATH))},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(system + "/qs32.ime", c.bytes);
    EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0u);
    // symlink_status() looks at the path itself and does not follow it, so a leftover link would
    // be noticed even if its target were gone. These cases must run before the good modules below,
    // which do leave such files.
    for (const char* trace : {"/drives/c/WINDOWS/SYSTEM32/IMEREG.TXT",
                              "/drives/c/WINDOWS/SYSTEM32/qs32.ime.so", "/data", "/config"})
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() + trace)))
          << trace;
  }
  // Far over any library's size: refused unread.
  writeFile(system + "/qs32.ime", "");
  // Extending an empty file to 8 GiB this way normally leaves a hole, so it takes hardly any disk
  // space.
  ASSERT_EQ(truncate((system + "/qs32.ime").c_str(), off_t{1} << 33), 0);
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0u);
  EXPECT_FALSE(fileExists(system + "/IMEREG.TXT"));

  // The same steps with real modules succeed, which shows that the refusals above came from the
  // bytes and not from the setup.
  std::vector<std::string> modules = {standin(1)};
#ifdef QS32IME_PATH
  modules.push_back(QS32IME_PATH);
#endif
  for (const std::string& path : modules) {
    SCOPED_TRACE(path);
    writeFile(system + "/qs32.ime", readFile(path));
    EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0xE0010404u);
    // The line holds the handle, the file name and the Big5 bytes of kPine in hex, separated by
    // tabs. With a second module in the list the file must still have one entry, so installing
    // again does not append another.
    EXPECT_EQ(readFile(system + "/IMEREG.TXT"),
              "qisong input method registry 1\nE0010404\tqs32.ime\tAB43AA51\n");
    EXPECT_TRUE(fileExists(dir.path() + "/data/fcitx5/addon/qisong.conf"));
  }
}

}  // namespace
