#include "platform/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/tempdir.h"

TEST(HostPath, MapsDrivesAndSlashes) {
  TempDir dir;
  const std::string drives = dir.path() + "/drives";
  static const struct {
    const char* name;
    const char* path;
    std::string host;
  } cases[] = {
      {"drive path", "C:\\qisong\\lkt-qs1.txt", drives + "/c/qisong/lkt-qs1.txt"},
      {"lower-case drive", "e:\\qisong\\lktv4.ini", drives + "/e/qisong/lktv4.ini"},
      {"drive folder lower-cased", "E:\\WINNT\\SYSTEM32", drives + "/e/WINNT/SYSTEM32"},
      {"drive with forward slash", "c:/a/b", drives + "/c/a/b"},
      {"drive-relative", "c:a", drives + "/c/a"},
      {"host path stays", "/tmp/a\\b", "/tmp/a\\b"},
      {"relative keeps relative", "sub\\x.txt", "sub/x.txt"},
      {"plain name", "x.txt", "x.txt"},
      {"empty", "", ""},
      {"dot-dot stays on the drive", "C:\\..\\..\\x", drives + "/c/x"},
      {"dot-dot goes back one folder", "C:\\qisong\\sub\\..\\lkt-qs1.txt", drives + "/c/qisong/lkt-qs1.txt"},
      {"dots and doubled separators", "C:\\.\\qisong\\\\x", drives + "/c/qisong/x"},
      {"rooted path on the system drive", "\\qisong\\x", drives + "/c/qisong/x"},
      {"rooted dot-dot", "\\..\\..\\etc\\passwd", drives + "/c/etc/passwd"},
      {"network path names nothing", "\\\\server\\share\\x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostPath(c.path), c.host);
  }
  EXPECT_EQ(hostPath(nullptr), "");
}

TEST(HostPath, RootedPathTakesTheCurrentDrive) {
  TempDir dir;
  const std::string e = dir.path() + "/drives/e/sub";
  std::filesystem::create_directories(e);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(e.c_str()), 0);
  EXPECT_EQ(hostPath("\\x.txt"), dir.path() + "/drives/e/x.txt");
  ASSERT_EQ(chdir(saved), 0);
  setenv("QISONG_SYSTEM_DIR", "D:\\WINNT\\SYSTEM32", 1);
  EXPECT_EQ(hostPath("\\x.txt"), dir.path() + "/drives/d/x.txt");
  unsetenv("QISONG_SYSTEM_DIR");
}

TEST(HostPath, DefaultsToXdgDataHome) {
  const char* saved = std::getenv("QISONG_DRIVES");
  const std::string keep = saved ? saved : "";
  unsetenv("QISONG_DRIVES");
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(hostPath("C:\\qisong"), "/data/home/qisong/drives/c/qisong");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(hostPath("C:\\qisong"), "/home/someone/.local/share/qisong/drives/c/qisong");
  if (saved) setenv("QISONG_DRIVES", keep.c_str(), 1);
}

TEST(GetSystemDirectory, FollowsTheWindowsBufferContract) {
  unsetenv("QISONG_SYSTEM_DIR");
  char buffer[64];
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 19u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM32");
  // Too small: nothing copied, the size needed with the NUL returned.
  char small[19] = "untouched";
  EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), 20u);
  EXPECT_STREQ(small, "untouched");
  EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), 20u);

  setenv("QISONG_SYSTEM_DIR", "E:\\WINNT\\SYSTEM32", 1);
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "E:\\WINNT\\SYSTEM32");
  unsetenv("QISONG_SYSTEM_DIR");
}
