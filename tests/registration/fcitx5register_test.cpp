// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/fcitx5register.h"

#include <elf.h>
#include <fcitx-config/iniparser.h>
#include <fcitx-config/rawconfig.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "registration/imm.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Parses with fcitx's own reader, so a profile is compared by its meaning and not by its blank
// lines or spacing.
fcitx::RawConfig ini(const std::string& text) {
  fcitx::RawConfig config;
  // The stream reads straight from the string's memory; opened with "r" it writes nothing there,
  // which makes the const_cast harmless.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  fcitx::readFromIni(config, in);
  std::fclose(in);
  return config;
}

const char kPine[] = "\xab\x43\xaa\x51";  // 青松 in Big5

// A stand-in for an input-method module: 1 and 2 define fcitx5's entry
// point, 0 only calls it.
std::string standin(int kind) {
  // ADDON_STANDINS_DIR is a string literal that the compiler joins with the next one, so kind 0
  // ends in "/addonstandin0.ime".
  return ADDON_STANDINS_DIR "/addonstandin" + std::to_string(kind) + ".ime";
}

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
  // There is no session bus in the test, so no running fcitx5 can be told; the files are written
  // all the same.
  EXPECT_FALSE(r.told);
  const std::string addon = data("fcitx5/addon/qisong.conf");
  // The newlines on both sides make this match a whole line, not the start of a longer path.
  EXPECT_NE(addon.find("\nLibrary=" + module_ + "\n"), std::string::npos) << addon;
  EXPECT_NE(addon.find("\nType=SharedLibrary\n"), std::string::npos);
  EXPECT_NE(addon.find("\nCategory=InputMethod\n"), std::string::npos);
  EXPECT_NE(addon.find("\nConfigurable=True\n"), std::string::npos);
  const std::string im = data("fcitx5/inputmethod/qisong.conf");
  // The name is passed in as the Big5 bytes of kPine and has to appear in the description as
  // UTF-8.
  for (const char* line : {"Name=\"青松 (Qisong)\"", "LangCode=zh_TW", "Addon=qisong", "Label=青",
                           "Icon=fcitx-qisong", "Configurable=True"})
    EXPECT_NE(im.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << im;
  EXPECT_NE(data("icons/hicolor/scalable/apps/fcitx-qisong.svg").find("<svg"), std::string::npos);
  char target[256] = {};
  // readlink() adds no NUL; the zeroed array and the size less one leave room for it. A failure
  // gives -1 and stops the test here.
  ASSERT_GT(readlink((module_ + ".so").c_str(), target, sizeof target - 1), 0);
  // The link holds the bare file name, so it is resolved from the module's own folder.
  EXPECT_STREQ(target, "qs32.ime");
  EXPECT_EQ(readFile(module_ + ".so"), "module");
}

TEST_F(Fcitx5Register, WithoutFcitxTheProfileGetsItKeyboardFirst) {
  EXPECT_TRUE(registerWithFcitx5(module_, kPine).profile);
  const std::string profile = readFile(profilePath());
  // Only the start of the name is searched, which leaves the keyboard layout open.
  const size_t keyboard = profile.find("Name=keyboard-");
  const size_t qisong = profile.find("Name=qisong");
  ASSERT_NE(keyboard, std::string::npos) << profile;
  ASSERT_NE(qisong, std::string::npos) << profile;
  EXPECT_LT(keyboard, qisong);
  EXPECT_NE(profile.find("DefaultIM=keyboard-"), std::string::npos);
  EXPECT_NE(profile.find("[GroupOrder]\n0=Default"), std::string::npos);
  // Once only, however often it is registered.
  EXPECT_TRUE(registerWithFcitx5(module_, kPine).profile);
  // Compared byte for byte: a second item or a changed order would show.
  EXPECT_EQ(readFile(profilePath()), profile);
}

TEST_F(Fcitx5Register, AProfileKeepsItsGroupsAndGainsOneItem) {
  // "Work" stands first in the group order and is the current group. Its items 0 and 1 are taken,
  // so the new one must become item 2, while "Other" gains nothing.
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
  // Read as fcitx5 reads it: one item more in the current group, behind
  // the others, and everything that was there is there still.
  fcitx::RawConfig after = ini(readFile(profilePath()));
  ASSERT_TRUE(after.valueByPath("Groups/0/Items/2/Name"));
  EXPECT_EQ(*after.valueByPath("Groups/0/Items/2/Name"), "qisong");
  // With the new item taken out again, the rest must equal the old profile, including groups,
  // layouts and the default input method.
  after.remove("Groups/0/Items/2");
  EXPECT_TRUE(after == ini(before)) << readFile(profilePath());
}

TEST_F(Fcitx5Register, AProfileItCannotReadIsLeftAlone) {
  std::filesystem::create_directories(dir_.path() + "/config/fcitx5");
  writeFile(profilePath(), "not an ini file\n");
  const Fcitx5Registration r = registerWithFcitx5(module_, kPine);
  EXPECT_TRUE(r.written);
  EXPECT_FALSE(r.profile);
  EXPECT_EQ(readFile(profilePath()), "not an ini file\n");
}

// Profiles that are no small regular file of the user's: read as the
// registry is read, left exactly as they are, and the registration goes
// through the descriptions alone. None may hang it or make it read without
// end.
TEST_F(Fcitx5Register, HostileProfilesAreLeftAsTheyAre) {
  const std::string folder = dir_.path() + "/config/fcitx5";
  // A profile that is accepted as a regular file, as the end of the test shows. A row that plants
  // it is therefore refused for the kind, size or owner of the file, not for its text.
  const std::string good = "[Groups/0]\nName=Default\n\n[GroupOrder]\n0=Default\n";
  static const struct {
    const char* name;
    // Giving a link to another user takes root; without it the row is passed over.
    bool needsRoot;
    std::function<bool(const std::string& profile, const std::string& good)> plant;
  } cases[] = {
      {"a FIFO", false,
       [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"the user's own link to /dev/zero", false,
       [](const std::string& p, const std::string&) {
         // This device never reports an end, so a reader that waits for one would not return.
         return symlink("/dev/zero", p.c_str()) == 0;
       }},
      {"far over 1 MiB", false,
       [](const std::string& p, const std::string& good) {
         // Begins as a good profile and goes on with 2 MiB of "#", so its size is what rules it
         // out.
         writeFile(p, good + std::string(2 << 20, '#'));
         return true;
       }},
      {"a directory", false,
       [](const std::string& p, const std::string&) { return mkdir(p.c_str(), 0700) == 0; }},
      {"another user's link to a good profile", true,
       [](const std::string& p, const std::string& good) {
         writeFile(p + ".real", good);
         return symlink((p + ".real").c_str(), p.c_str()) == 0 &&
                lchown(p.c_str(), 54321, 54321) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;
    // Clears away what the row before planted, which may be a FIFO, a link or a folder under the
    // same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(c.plant(profilePath(), good));
    // symlink_status() looks at the link itself, so a link replaced by a regular file would be
    // noticed.
    const auto before = std::filesystem::symlink_status(profilePath()).type();
    const Fcitx5Registration r = registerWithFcitx5(module_, kPine);
    EXPECT_TRUE(r.written);
    EXPECT_FALSE(r.profile);
    EXPECT_EQ(std::filesystem::symlink_status(profilePath()).type(), before);
    if (std::filesystem::exists(profilePath() + ".real")) {
      EXPECT_EQ(readFile(profilePath() + ".real"), good);
    }
    // Counts what stands in the folder: the profile, and the ".real" file where the row made one.
    // A temporary left behind would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              std::filesystem::exists(profilePath() + ".real") ? 2 : 1);
  }
  // The user's own link to a good profile is read and written through.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  writeFile(profilePath() + ".real", good);
  // The same layout as the refused link, except that this one belongs to the user who registers.
  ASSERT_EQ(symlink((profilePath() + ".real").c_str(), profilePath().c_str()), 0);
  EXPECT_TRUE(registerWithFcitx5(module_, kPine).profile);
  EXPECT_NE(readFile(profilePath() + ".real").find("Name=qisong"), std::string::npos);
}

TEST_F(Fcitx5Register, NoPlaceForTheDescriptionsIsNoRegistration) {
  // A regular file under this name keeps the description folders from being created.
  writeFile(dir_.path() + "/data", "a file where the folder should be");
  EXPECT_FALSE(registerWithFcitx5(module_, kPine).written);
}

TEST_F(Fcitx5Register, ARelativeModulePathIsMadeAbsolute) {
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  // The path is resolved against the working directory at the time of the call. Written down as
  // given, it would mean another file to a process started elsewhere.
  EXPECT_TRUE(registerWithFcitx5("system/qs32.ime", kPine).written);
  std::filesystem::current_path(cwd);
  EXPECT_NE(data("fcitx5/addon/qisong.conf").find("Library=" + module_ + "\n"), std::string::npos);
}

// One input method whatever the module's file name: a second registration
// under another name would stand beside the first.
TEST_F(Fcitx5Register, AnyModuleNameIsTheInputMethodQisong) {
  // The names cover another word, upper case, an extension alone and a longer name ending in the
  // usual one. Each registration points the same description at the latest module.
  for (const char* name : {"my-im.ime", "QS32.IME", ".ime", "folderqs32.ime"}) {
    SCOPED_TRACE(name);
    const std::string module = dir_.path() + "/system/" + name;
    writeFile(module, "module");
    EXPECT_TRUE(registerWithFcitx5(module, kPine).written);
    EXPECT_NE(data("fcitx5/addon/qisong.conf").find("Library=" + module + "\n"), std::string::npos);
    EXPECT_NE(data("fcitx5/inputmethod/qisong.conf").find("\nAddon=qisong\n"), std::string::npos);
  }
  // Four registrations have left a single addon file, so each replaced the one before.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path() + "/data/fcitx5/addon"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ImmFcitx5, RegistrationWritesTheDescriptionsAndKeepsItsHandle) {
  TempDir dir;
  // Without the variable the system directory is C:\WINDOWS\SYSTEM32, which leads to the folder
  // created below.
  unsetenv("QISONG_SYSTEM_DIR");
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system);
  // A real library is needed here, since ImmInstallIMEA() refuses a file that is no module.
  writeFile(system + "/qs32.ime", readFile(standin(1)));
  const HKL first = ImmInstallIMEA("qs32.ime", kPine);
  EXPECT_EQ(first, 0xE0010404u);
  // Registering the same file again must return the handle it already has, not a new one.
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), first);
  EXPECT_NE(readFile(dir.path() + "/data/fcitx5/addon/qisong.conf")
                .find("Library=" + system + "/qs32.ime\n"),
            std::string::npos);
  // With nowhere to write the descriptions there is no registration.
  std::filesystem::remove_all(dir.path() + "/data");
  writeFile(dir.path() + "/data", "x");
  // Zero means failure. The handle given out earlier does not help once the descriptions cannot be
  // written.
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0u);
}

// The engine installed for the whole machine is listed by fcitx5's own
// descriptions: the user gets none that would stand before them, and what
// an earlier registration of a copy wrote goes, so that an upgrade or a
// removal of the package reaches the user.
TEST_F(Fcitx5Register, TheMachinesEngineLeavesTheUserNoDescriptions) {
  const std::string addon = dir_.path() + "/data/fcitx5/addon/";
  const std::string method = dir_.path() + "/data/fcitx5/inputmethod/";
  ASSERT_TRUE(registerWithFcitx5(module_, kPine).written);  // an earlier copy's
  std::filesystem::create_directories(addon);
  writeFile(addon + "chewing.conf", "[Addon]\nName=Chewing\nLibrary=/opt/chewing.so\n");
  Fcitx5Registration r = registerPackagedWithFcitx5();
  EXPECT_TRUE(r.written);
  EXPECT_TRUE(r.profile);
  EXPECT_FALSE(std::filesystem::exists(addon + "qisong.conf"));
  EXPECT_FALSE(std::filesystem::exists(method + "qisong.conf"));
  EXPECT_TRUE(std::filesystem::exists(addon + "chewing.conf"));  // not ours
  EXPECT_NE(readFile(profilePath()).find("Name=qisong"), std::string::npos);
  // Again: nothing left to remove, the profile as it was.
  const std::string profile = readFile(profilePath());
  r = registerPackagedWithFcitx5();
  EXPECT_TRUE(r.written && r.profile);
  EXPECT_EQ(readFile(profilePath()), profile);
}

// What is not a description of ours stays: the user wrote it.
TEST_F(Fcitx5Register, TheMachinesEngineKeepsTheUsersOwnDescriptions) {
  const std::string addon = dir_.path() + "/data/fcitx5/addon/qisong.conf";
  const std::string method = dir_.path() + "/data/fcitx5/inputmethod/qisong.conf";
  static const struct {
    const char* name;
    const char* addon;
    const char* method;
  } cases[] = {
      {"fcitx5's bare library name",
       "[Addon]\nCategory=InputMethod\nType=SharedLibrary\nLibrary=qisong\n",
       "[InputMethod]\nAddon=qisong\nIcon=my-icon\n"},
      {"another kind of addon", "[Addon]\nCategory=Frontend\nType=SharedLibrary\nLibrary=/a.so\n",
       "[InputMethod]\nAddon=other\nIcon=fcitx-qisong\n"},
      {"no ini text", "not an ini file\n", "\x01\x02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir_.path() + "/data/fcitx5/addon");
    std::filesystem::create_directories(dir_.path() + "/data/fcitx5/inputmethod");
    writeFile(addon, c.addon);
    writeFile(method, c.method);
    EXPECT_TRUE(registerPackagedWithFcitx5().written);
    EXPECT_EQ(readFile(addon), c.addon);
    EXPECT_EQ(readFile(method), c.method);
  }
  // A link is the user's too, and so is a folder in the description's place.
  std::filesystem::remove(addon);
  ASSERT_EQ(symlink("/nonexistent/qisong.conf", addon.c_str()), 0);
  std::filesystem::remove(method);
  std::filesystem::create_directories(method);
  EXPECT_TRUE(registerPackagedWithFcitx5().written);
  EXPECT_TRUE(std::filesystem::is_symlink(addon));
  EXPECT_TRUE(std::filesystem::is_directory(method));
}

TEST_F(Fcitx5Register, ThePackagedModuleIsItselfALinkToItOrACopy) {
  const std::string packaged = dir_.path() + "/lib/fcitx5/qisong.so";
  std::filesystem::create_directories(dir_.path() + "/lib/fcitx5");
  ScopedEnv place("QISONG_PACKAGED_FCITX5_MODULE", packaged);
  EXPECT_FALSE(isPackagedFcitx5Module(packaged));  // not installed
  writeFile(packaged, readFile(standin(1)));
  EXPECT_EQ(packagedFcitx5Module(), packaged);
  ASSERT_EQ(symlink(packaged.c_str(), (dir_.path() + "/link.ime").c_str()), 0);
  writeFile(dir_.path() + "/copy.ime", readFile(standin(1)));
  writeFile(dir_.path() + "/other.ime", readFile(standin(2)));
  writeFile(dir_.path() + "/short.ime", readFile(standin(1)).substr(1));
  EXPECT_TRUE(isPackagedFcitx5Module(packaged));
  EXPECT_TRUE(isPackagedFcitx5Module(dir_.path() + "/link.ime"));
  EXPECT_TRUE(isPackagedFcitx5Module(dir_.path() + "/copy.ime"));
  EXPECT_FALSE(isPackagedFcitx5Module(dir_.path() + "/other.ime"));
  EXPECT_FALSE(isPackagedFcitx5Module(dir_.path() + "/short.ime"));
  EXPECT_FALSE(isPackagedFcitx5Module(dir_.path() + "/missing.ime"));
}

// qsinst and qsreg on a machine with the package: the module they register
// is the machine's engine (a copy of it, or an old copy while the install
// directory links to it), so the user gets no description; a module of the
// user's own (a build's) is registered as before.
TEST(ImmFcitx5, TheMachinesEngineIsRegisteredWithoutDescriptions) {
  TempDir dir;
  unsetenv("QISONG_SYSTEM_DIR");
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  const std::string install = dir.path() + "/drives/c/qisong";
  const std::string packaged = dir.path() + "/lib/fcitx5/qisong.so";
  const std::string addon = dir.path() + "/data/fcitx5/addon/qisong.conf";
  for (const std::string& folder : {system, install, dir.path() + "/lib/fcitx5"})
    std::filesystem::create_directories(folder);
  ScopedEnv place("QISONG_PACKAGED_FCITX5_MODULE", packaged);
  writeFile(packaged, readFile(standin(1)));

  // A build's module: the user's own choice, named by the description.
  writeFile(system + "/qs32.ime", readFile(standin(2)));
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0xE0010404u);
  EXPECT_NE(readFile(addon).find("Library=" + system + "/qs32.ime\n"), std::string::npos);

  // qsinst's copy of the machine's engine: the description goes.
  writeFile(system + "/qs32.ime", readFile(standin(1)));
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0xE0010404u);
  EXPECT_FALSE(std::filesystem::exists(addon));
  EXPECT_NE(readFile(dir.path() + "/config/fcitx5/profile").find("Name=qisong"), std::string::npos);

  // After an upgrade the copy is old; the install directory, which qsinst
  // copies from, links to the machine's engine.
  ASSERT_TRUE(registerWithFcitx5(system + "/qs32.ime", kPine).written);  // the old copy's
  writeFile(system + "/qs32.ime", readFile(standin(2)));
  ASSERT_EQ(symlink(packaged.c_str(), (install + "/qs32.ime").c_str()), 0);
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0xE0010404u);
  EXPECT_FALSE(std::filesystem::exists(addon));
}

// A module cut one byte short of the end of its loadable segments.
std::string cutInsideImage(std::string bytes) {
  // The bytes must be a whole ELF file of the test's own word size with at least one loadable
  // segment.
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(bytes.data());
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(bytes.data() + header->e_phoff);
  // Ends up at the furthest file byte of the loadable segments. With one at offset 0 of 0x500
  // bytes and one at 0x1000 of 0x200, it is 0x1200 (4608), and 4607 bytes are kept. The size in
  // the file counts, not the size in memory, which may be larger.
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
  // Changes the header in a copy, so each row starts from the intact module and differs from it in
  // one field.
  const auto withHeader = [&](void (*change)(ElfW(Ehdr)*)) {
    std::string bytes = module;
    change(reinterpret_cast<ElfW(Ehdr)*>(bytes.data()));
    return bytes;
  };
  // The rows range from no ELF file at all to a module with one wrong header field. For the word
  // size, the class byte is 1 for 32 bits and 2 for 64, so XOR with 3 turns either into the other.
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
         // Picks a machine other than the one the module was built for, whichever that is.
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
    // Looked up without following links, so even a link that leads nowhere counts as a trace.
    for (const char* trace : {"/drives/c/WINDOWS/SYSTEM32/IMEREG.TXT",
                              "/drives/c/WINDOWS/SYSTEM32/qs32.ime.so", "/data", "/config"})
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() + trace)))
          << trace;
  }
  // Far over any library's size: refused unread.
  writeFile(system + "/qs32.ime", "");
  // Grows the empty file to 8 GiB without writing any data, so it takes hardly any space on file
  // systems with sparse files, while reading it whole would take that much memory.
  ASSERT_EQ(truncate((system + "/qs32.ime").c_str(), off_t{1} << 33), 0);
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0u);
  EXPECT_FALSE(fileExists(system + "/IMEREG.TXT"));

  // Accepted in the same folder after all the refusals, which shows that they left nothing in the
  // way.
  std::vector<std::string> modules = {standin(1)};
#ifdef QS32IME_PATH
  modules.push_back(QS32IME_PATH);
#endif
  for (const std::string& path : modules) {
    SCOPED_TRACE(path);
    writeFile(system + "/qs32.ime", readFile(path));
    EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0xE0010404u);
    // One line for the module even after a second round: the handle in hexadecimal, the file name,
    // and the bytes of kPine in hexadecimal, with tabs between them.
    EXPECT_EQ(readFile(system + "/IMEREG.TXT"),
              "qisong input method registry 1\nE0010404\tqs32.ime\tAB43AA51\n");
    EXPECT_TRUE(fileExists(dir.path() + "/data/fcitx5/addon/qisong.conf"));
  }
}

}  // namespace
