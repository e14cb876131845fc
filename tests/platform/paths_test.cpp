#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostPath(c.path), c.host);
  }
  EXPECT_EQ(hostPath(nullptr), "");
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
