/*
 * Installs input method files with ImmInstallIMEA and checks the handle it returns together with
 * IMEREG.TXT, the text registry it keeps in the system directory. The fixture builds that
 * directory on the temporary C drive before each test; a test puts .ime files there, installs them
 * and compares the whole registry text. The last test uses no fixture and checks CopyFileA
 * instead.
 */
#include "platform/imm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/tempdir.h"

namespace {

class Imm : public testing::Test {
 protected:
  void SetUp() override {
    system_ = dir_.path() + "/drives/c/WINDOWS/SYSTEM32";
    std::filesystem::create_directories(system_);
    // A value inherited from the environment that starts the tests must not influence them.
    unsetenv("QISONG_SYSTEM_DIR");
  }
  std::string registry() { return readFile(system_ + "/IMEREG.TXT"); }
  TempDir dir_;
  std::string system_;
};

}  // namespace

TEST_F(Imm, HandlesCountFromOneAndStay) {
  writeFile(system_ + "/a.ime", "a");
  writeFile(system_ + "/b.ime", "b");
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0xE0010404u);
  EXPECT_EQ(ImmInstallIMEA("b.ime", "B"), 0xE0020404u);
  EXPECT_EQ(ImmInstallIMEA("a.ime", "new"), 0xE0010404u);  // the layout text is updated
  EXPECT_EQ(ImmInstallIMEA("C:\\WINDOWS\\SYSTEM32\\b.ime", "B"), 0xE0020404u);
  // The third field is the layout text as hex bytes, so a tab or newline in it could not break up
  // a line: "new" becomes 6E6577 and "B" becomes 42. The handles differ in their upper half, E001
  // and then E002.
  EXPECT_EQ(registry(), "qisong input method registry 1\nE0010404\ta.ime\t6E6577\nE0020404\tb.ime\t42\n");
}

TEST_F(Imm, OnlyFilesInTheSystemDirectory) {
  // The file exists, so C:\elsewhere.ime is refused for where it lies and not for being absent.
  writeFile(dir_.path() + "/drives/c/elsewhere.ime", "x");
  std::filesystem::create_directories(system_ + "/dir.ime");
  EXPECT_EQ(ImmInstallIMEA("missing.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("C:\\elsewhere.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("..\\elsewhere.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("dir.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA(nullptr, "x"), 0u);
  EXPECT_FALSE(fileExists(system_ + "/IMEREG.TXT"));
}

TEST_F(Imm, DamagedRegistryIsRebuilt) {
  writeFile(system_ + "/a.ime", "a");
  // b.ime is really there, so when its entry vanishes below, that is because the damaged registry
  // was dropped as a whole. a.ime then gets the first handle again, even where the damaged text
  // gave it to b.ime.
  writeFile(system_ + "/b.ime", "b");
  static const char* damaged[] = {
      "garbage",
      "qisong input method registry 1\nE0010404\tb.ime",  // cut short
      "qisong input method registry 1\nE0010404\tb.ime\t42\nE0010404\tc.ime\t42\n",  // one handle twice
      "qisong input method registry 1\n12345678\tb.ime\t42\n",  // no such handle
      "qisong input method registry 1\nE0010404\tb.ime\tZZ\n",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    writeFile(system_ + "/IMEREG.TXT", text);
    EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0xE0010404u);
    EXPECT_EQ(registry(), "qisong input method registry 1\nE0010404\ta.ime\t41\n");
  }
}

TEST_F(Imm, UnwritableRegistryGivesZero) {
  writeFile(system_ + "/a.ime", "a");
  // A directory under that name stops the write even for root, whom permission bits would not hold
  // back.
  std::filesystem::create_directories(system_ + "/IMEREG.TXT");  // a directory in its way
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
}

TEST(CopyFile, ReplacesWholeAndKeepsModeBits) {
  TempDir dir;
  writeFile(dir.file("from"), "new");
  chmod(dir.file("from").c_str(), 0751);
  // The old content is longer than the new, so bytes left over from it would show in the
  // comparison.
  writeFile(dir.file("to"), std::string(5000, 'o'));
  ASSERT_TRUE(CopyFileA(dir.file("from").c_str(), dir.file("to").c_str(), false));
  EXPECT_EQ(readFile(dir.file("to")), "new");
  struct stat st;
  ASSERT_EQ(stat(dir.file("to").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);

  EXPECT_FALSE(CopyFileA(dir.file("from").c_str(), dir.file("to").c_str(), true));
  EXPECT_FALSE(CopyFileA(dir.file("missing").c_str(), dir.file("to").c_str(), false));
  EXPECT_FALSE(CopyFileA(dir.path().c_str(), dir.file("to").c_str(), false));
  EXPECT_FALSE(CopyFileA(dir.file("from").c_str(), dir.file("no/dir/to").c_str(), false));
  EXPECT_EQ(readFile(dir.file("to")), "new");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);  // no temporary left behind
}
