#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Stand-ins for the input-method module, two builds with different bytes.
std::string module(int build = 1) {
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
  void installSources() {
    writeFile(qisong_ + "/qs32.ime", module());
    writeFile(qisong_ + "/qs32zd.dll", "the flag library");
  }
  TempDir dir_;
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
  EXPECT_EQ(readFile(system_ + "/IMEREG.TXT"),
            "qisong input method registry 1\nE0010404\tqs32.ime\tAB43AA51\n");
}

TEST_F(Install, ReplacesTargetsAndRegistersAgainTheSame) {
  writeFile(system_ + "/qs32.ime", std::string(10000, 'o'));
  writeFile(system_ + "/qs32zd.dll", std::string(10000, 'o'));
  installSources();
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0x04);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module());
  writeFile(qisong_ + "/qs32.ime", module(2));
  EXPECT_EQ(runProgram(QSINST_PATH, {"any", "--arguments"}).status, 0x04);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module(2));
  EXPECT_EQ(readFile(system_ + "/IMEREG.TXT"),
            "qisong input method registry 1\nE0010404\tqs32.ime\tAB43AA51\n");
}

// A module that is no input method is copied as it is, but not registered.
TEST_F(Install, WhatIsNoInputMethodIsNotRegistered) {
  installSources();
  writeFile(qisong_ + "/qs32.ime", "garbage\n");
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0);
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), "garbage\n");
  EXPECT_FALSE(fileExists(system_ + "/IMEREG.TXT"));
  EXPECT_FALSE(fileExists(dir_.path() + "/data/fcitx5/addon/qisong.conf"));
}

TEST_F(Install, MissingInstallDirectoryStillRegisters) {
  std::filesystem::remove_all(qisong_);
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0);  // nothing to register
  EXPECT_FALSE(fileExists(system_ + "/qs32zd.dll"));
  writeFile(system_ + "/qs32.ime", module(2));  // installed by hand
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0x04);
  EXPECT_EQ(readFile(system_ + "/qs32.ime"), module(2));
}

TEST_F(Install, OtherSystemDirectory) {
  systemDir_.set("E:\\WINNT\\SYSTEM32");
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
  const std::string longDirectory = "C:\\" + std::string(1100, 'w');
  systemDir_.set(longDirectory.c_str());
  EXPECT_EQ(runProgram(QSINST_PATH, {}).status, 0);
  systemDir_.set(nullptr);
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
  writeFile(system_ + "/IMEREG.TXT",
            "\xEF\xBB\xBFqisong input method registry 1\r\nE0010404\tother.ime\t4f\r\n");
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0x04);
  EXPECT_EQ(
      readFile(system_ + "/IMEREG.TXT"),
      "qisong input method registry 1\nE0010404\tother.ime\t4F\nE0020404\tqs32.ime\tAB43AA51\n");

  const std::string cut =
      "qisong input method registry 1\nE0010404\tother.ime\t4F\nE0030404\tthird.i";
  writeFile(system_ + "/IMEREG.TXT", cut);
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0);
  EXPECT_EQ(readFile(system_ + "/IMEREG.TXT"), cut);

  std::filesystem::remove(system_ + "/IMEREG.TXT");
  writeFile(dir_.file("victim"), "someone's file\n");
  ASSERT_EQ(symlink(dir_.file("victim").c_str(), (system_ + "/IMEREG.TXT").c_str()), 0);
  EXPECT_EQ(runProgram(QSREG_PATH, {}).status, 0);
  EXPECT_EQ(readFile(dir_.file("victim")), "someone's file\n");
}
