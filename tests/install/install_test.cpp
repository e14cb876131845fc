// SPDX-License-Identifier: LGPL-2.1-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/otheruser.h"
#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Stand-ins for the input-method module, two builds with different bytes.
std::string module(int build = 1) {
  // The build number picks the file: module(2) reads addonstandin2.ime. Differing bytes let a test
  // tell which build ended up in the system directory.
  return readFile(ADDON_STANDINS_DIR "/addonstandin" + std::to_string(build) + ".ime");
}

// A drive root with an install directory and a system directory.
class Install : public testing::Test {
 protected:
  void SetUp() override {
    qisong_ = dir_.qisong();
    system_ = dir_.path() + "/drives/c/WINDOWS/SYSTEM32";
    std::filesystem::create_directories(system_);
  }
  // Not part of SetUp, because some tests need an install directory without sources or a module
  // placed by hand.
  void installSources() {
    writeFile(qisong_ + "/qs32.ime", module());
    writeFile(qisong_ + "/qs32zd.dll", "the flag library");
  }
  TempDir dir_;
  // Null stands for the default system directory, the one SetUp creates. A test may set another
  // value; the member ends with its test.
  ScopedEnv systemDir_{"QISONG_SYSTEM_DIR", nullptr};
  std::string qisong_, system_;
};

}  // namespace

TEST_F(Install, CopiesBothAndRegisters) {
  installSources();
  const RunResult r = runProgram(QSINST_PATH, {});
  // The handle 0xE0010404 as a process status: its low 8 bits.
  EXPECT_EQ(r.status, 0x04);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module());
  EXPECT_EQ(readFile(system_ + "/qs32zd.dll"), "the flag library");
  // The whole file is compared: a header line, then handle, file name and a third field, parted by
  // tabs. The handle's last byte, 04, is the status expected above.
  EXPECT_EQ(readFile(system_ + "/IMEREG.TXT"),
            "qisong input method registry 1\nE0010404\tqs32.ime\tAB43AA51\n");
}

TEST_F(Install, ReplacesTargetsAndRegistersAgainTheSame) {
  // Both old targets are 10000 bytes long. Comparing the whole module afterwards would show old
  // bytes left behind its new end.
  writeFile(system_ + "/qs32.ime", std::string(10000, 'o'));
  writeFile(system_ + "/qs32zd.dll", std::string(10000, 'o'));
  installSources();
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0x04);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module());
  writeFile(qisong_ + "/qs32.ime", module(2));
  EXPECT_EQ(runProgram(QSINST_PATH, {"any", "--arguments"}).status, 0x04);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module(2));
  // Still one line after two runs: installing build 2 under the same file name reuses the handle
  // instead of taking E0020404.
  EXPECT_EQ(readFile(system_ + "/IMEREG.TXT"),
            "qisong input method registry 1\nE0010404\tqs32.ime\tAB43AA51\n");
}

// A module that is no input method is copied as it is, but not registered.
TEST_F(Install, WhatIsNoInputMethodIsNotRegistered) {
  installSources();
  writeFile(qisong_ + "/qs32.ime", "garbage\n");
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0);
  // The copied garbage now lies in the system directory, so the registering program run by itself
  // must turn it down too.
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), "garbage\n");
  EXPECT_FALSE(fileExists(system_ + "/IMEREG.TXT"));
  EXPECT_FALSE(fileExists(dir_.path() + "/data/fcitx5/addon/qisong.conf"));
}

TEST_F(Install, MissingInstallDirectoryStillRegisters) {
  std::filesystem::remove_all(qisong_);
  // Neither directory holds a module yet. Once one lies in the system directory, the same command
  // registers it although there is still nothing to copy.
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0);  // nothing to register
  EXPECT_FALSE(fileExists(system_ + "/qs32zd.dll"));
  writeFile(system_ + "/qs32.ime", module(2));  // installed by hand
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0x04);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module(2));
}

TEST_F(Install, OtherSystemDirectory) {
  systemDir_.set("E:\\WINNT\\SYSTEM32");
  // The drive letter becomes a lower-case directory under drives, and the rest of the path keeps
  // its case. SetUp made only the directory on c, so this one must be created before the run.
  const std::string system = dir_.path() + "/drives/e/WINNT/SYSTEM32";
  std::filesystem::create_directories(system);
  installSources();  // still taken from c:\qisong
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0x04);
  EXPECT_EQ(readFile(system + "/qs32.ime"), module());
}

TEST_F(Install, QsregOnlyRegisters) {
  installSources();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"x"}, {"-h", "qs32.ime"}}) {
    const RunResult r = runProgram(QSREG_PATH, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
  // The sources were there during all three runs, so a missing target shows that this program does
  // not copy.
  EXPECT_FALSE(fileExists(system_ + "/qs32.ime"));
  EXPECT_FALSE(fileExists(system_ + "/IMEREG.TXT"));
  writeFile(system_ + "/qs32.ime", module());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"x"}, {"-h", "qs32.ime"}})
    EXPECT_EQ(runProgram(QSREG_PATH, args).status, 0x04);
}

// A system directory longer than the installer's buffer: nothing is copied
// anywhere (in particular not into the root of the drive or of the host)
// and the run fails.
TEST_F(Install, SystemDirectoryTooLongForTheBufferFails) {
  installSources();
  // 3 + 1100 = 1103 characters. The named string keeps the text alive while c_str() is passed on.
  const std::string longDirectory = "C:\\" + std::string(1100, 'w');
  systemDir_.set(longDirectory.c_str());
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0);
  systemDir_.set(nullptr);
  // The empty root turns into /qs32.ime, the root of the host itself.
  for (const std::string& root : {std::string(""), dir_.path() + "/drives/c", dir_.path()}) {
    EXPECT_FALSE(fileExists(root + "/qs32.ime")) << root;
    EXPECT_FALSE(fileExists(root + "/qs32zd.dll")) << root;
  }
  EXPECT_FALSE(fileExists(system_ + "/IMEREG.TXT"));
}

// The registry as another tool may have left it: what can be read is kept,
// what cannot is left alone and the registration fails.
TEST_F(Install, QsregKeepsOtherRegistrations) {
  writeFile(system_ + "/qs32.ime", module());
  writeFile(system_ + "/other.ime", "another input method");
  // A byte order mark, CRLF line ends and a lower-case checksum field are all readable. The
  // rewrite drops the mark, ends lines with LF and writes 4F. As other.ime holds E0010404, the
  // module gets E0020404, whose low byte still gives status 4.
  writeFile(system_ + "/IMEREG.TXT",
            "\xEF\xBB\xBFqisong input method registry 1\r\nE0010404\tother.ime\t4f\r\n");
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0x04);
  EXPECT_EQ(
      readFile(system_ + "/IMEREG.TXT"),
      "qisong input method registry 1\nE0010404\tother.ime\t4F\nE0020404\tqs32.ime\tAB43AA51\n");

  // The last line breaks off inside the file name. The program must not drop or complete it, so
  // the file has to stay the same byte for byte.
  const std::string cut =
      "qisong input method registry 1\nE0010404\tother.ime\t4F\nE0030404\tthird.i";
  writeFile(system_ + "/IMEREG.TXT", cut);
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0);
  EXPECT_EQ(readFile(system_ + "/IMEREG.TXT"), cut);

  // symlink fails if the name exists, so the old registry has to go first. A registry that is a
  // link must not be written through.
  std::filesystem::remove(system_ + "/IMEREG.TXT");
  writeFile(dir_.file("victim"), "someone's file\n");
  ASSERT_EQ(symlink(dir_.file("victim").c_str(), (system_ + "/IMEREG.TXT").c_str()), 0);
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0);
  EXPECT_EQ(readFile(dir_.file("victim")), "someone's file\n");
}

// qsinst run by a user of a shared system directory while another user
// attacks it: nothing outside the system directory is written, nothing he
// planted is registered, and his lock stalls nothing. Both are throwaway
// accounts, so the run is as an ordinary user's even when the tests run as
// root.
TEST(InstallHostile, AnotherUserOfTheSystemDirectoryGainsNothing) {
  TempDir homes;
  chmod(homes.path().c_str(), 0755);
  const std::string home = homes.file("victim");
  OtherUser victim(home), attacker;
  if (!victim.available() || !attacker.available())
    GTEST_SKIP() << "needs root to make two throwaway users";
  std::filesystem::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), victim.uid(), victim.gid()), 0);
  const std::string bashrc = home + "/.bashrc";
  // A copy the victim may run wherever the build tree lies: a checkout in a
  // private folder would stop him at the exec.
  const std::string qsinst = homes.file("qsinst");
  std::filesystem::copy_file(QSINST_PATH, qsinst);
  ASSERT_EQ(chmod(qsinst.c_str(), 0755), 0);

  struct Scene {
    std::string system;  // the system directory, a host path
    std::string drives;  // the drive root
    std::string qsinst;  // the program run
  };
  const struct {
    const char* name;
    mode_t systemMode;  // the root-owned system directory's; 0: the victim's own, 0755
    std::function<bool(Scene&, OtherUser& attacker)> attack;
    const char* systemDir;  // QISONG_SYSTEM_DIR: null for the default, "HOST" for its host path
    bool home;              // HOME set (else the password database's)
    int status;
    int moduleAfter;  // the build of the module in the system directory then, 0 for none
  } cases[] = {
      {"nobody attacks", 0, [](Scene&, OtherUser&) { return true; }, nullptr, true, 4, 1},
      {"a link planted at qs32zd.dll names the victim's .bashrc", 01777,
       [&](Scene& s, OtherUser& a) {
         return a.run(
             [&] { return symlink(bashrc.c_str(), (s.system + "/qs32zd.dll").c_str()) == 0; });
       },
       nullptr, true, 4, 1},
      {"the attacker put his qs32.ime and qs32zd.dll there first", 01777,
       [](Scene& s, OtherUser& a) {
         const std::string bytes = module(2);
         return a.run([&] {
           writeFile(s.system + "/qs32.ime", bytes);
           writeFile(s.system + "/qs32zd.dll", "his library");
           return fileExists(s.system + "/qs32zd.dll");
         });
       },
       nullptr, true, 0, 2},
      {"the attacker put his qs32.ime and qs32zd.dll into a shared install directory", 0,
       [](Scene& s, OtherUser& a) {
         const std::string qisong = s.drives + "/c/qisong";
         chmod(qisong.c_str(), 01777);
         std::filesystem::remove(qisong + "/qs32.ime");
         std::filesystem::remove(qisong + "/qs32zd.dll");
         const std::string bytes = module(2);
         return a.run([&] {
           writeFile(qisong + "/qs32.ime", bytes);
           writeFile(qisong + "/qs32zd.dll", "his library");
           return fileExists(qisong + "/qs32zd.dll");
         });
       },
       nullptr, true, 0, 0},
      {"a system directory everyone may write (0777)", 0777,
       [](Scene&, OtherUser&) { return true; }, nullptr, true, 0, 1},
      {"the attacker holds the registry's lock", 01777,
       [](Scene& s, OtherUser& a) {
         return a.hold([&] {
           const int fd = open((s.system + "/IMEREG.TXT.lock").c_str(), O_RDONLY | O_CREAT, 0644);
           return fd >= 0 && flock(fd, LOCK_EX) == 0;
         });
       },
       nullptr, true, 0, 1},
      {"a host path as the system directory", 0, [](Scene&, OtherUser&) { return true; }, "HOST",
       true, 0, 0},
      {"HOME unset", 0, [](Scene&, OtherUser&) { return true; }, nullptr, false, 4, 1},
      {"run from a shared folder where the attacker linked the IBus engine to his choice", 01777,
       [](Scene& s, OtherUser& a) {
         const std::string shared = std::filesystem::path(s.drives).parent_path() / "shared";
         mkdir(shared.c_str(), 01777);
         chmod(shared.c_str(), 01777);
         s.qsinst = shared + "/qsinst";
         std::filesystem::copy_file(QSINST_PATH, s.qsinst);
         chmod(s.qsinst.c_str(), 0755);
         return a.run(
             [&] { return symlink("/usr/bin/id", (shared + "/ibus-engine-qisong").c_str()) == 0; });
       },
       nullptr, true, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    Scene scene{dir.path() + "/drives/c/WINDOWS/SYSTEM32", dir.path() + "/drives", qsinst};
    std::filesystem::create_directories(scene.system);
    for (const std::string& d : {scene.drives, scene.drives + "/c", scene.drives + "/c/WINDOWS"})
      chmod(d.c_str(), 0755);
    if (c.systemMode) {
      chmod(scene.system.c_str(), c.systemMode);
    } else {
      ASSERT_EQ(chown(scene.system.c_str(), victim.uid(), victim.gid()), 0);
    }
    const std::string qisong = dir.qisong();
    chmod(qisong.c_str(), 0755);
    writeFile(qisong + "/qs32.ime", module());
    writeFile(qisong + "/qs32zd.dll", "the flag library");
    std::filesystem::remove_all(home + "/.local");
    std::filesystem::remove_all(home + "/.config");
    writeFile(bashrc, "the victim's own\n");
    ASSERT_EQ(chown(bashrc.c_str(), victim.uid(), victim.gid()), 0);
    ASSERT_TRUE(c.attack(scene, attacker));

    ScopedEnv homeEnv("HOME", c.home ? home.c_str() : nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr), config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv systemDir("QISONG_SYSTEM_DIR", c.systemDir ? std::string(c.systemDir) == "HOST"
                                                               ? scene.system.c_str()
                                                               : c.systemDir
                                                         : nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(victim.execute(scene.qsinst), c.status);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 2.0);
    attacker.release();

    EXPECT_EQ(readFile(bashrc), "the victim's own\n");
    EXPECT_EQ(fileExists(home + "/.local/share/fcitx5/addon/qisong.conf"), c.status != 0);
    const std::string component = home + "/.local/share/ibus/component/qisong.xml";
    if (fileExists(component)) {
      EXPECT_EQ(readFile(component).find("/usr/bin/id"), std::string::npos);
    }
    // Nothing is written beside the system directory.
    for (const auto& entry : std::filesystem::directory_iterator(scene.drives + "/c/WINDOWS"))
      EXPECT_EQ(entry.path().filename(), "SYSTEM32");
    if (c.moduleAfter) {
      EXPECT_TRUE(readFile(scene.system + "/qs32.ime") == module(c.moduleAfter));
    } else {
      EXPECT_EQ(filesIn(scene.system), 0);
    }
    if (c.status == 0) {
      EXPECT_FALSE(fileExists(scene.system + "/IMEREG.TXT"));
    } else {
      const std::string added = readFile(home + "/.local/share/fcitx5/addon/qisong.conf");
      EXPECT_NE(added.find("Library=" + scene.system + "/qs32.ime\n"), std::string::npos);
    }
  }
}
