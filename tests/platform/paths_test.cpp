// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

// Checks how hostPath turns a Windows path into a path below the folder that holds the drives, and
// how the system directory and the home folder behind that answer are chosen. The answers depend
// on QISONG_DRIVES, XDG_DATA_HOME, HOME and QISONG_SYSTEM_DIR and, for a rooted path, on the
// working directory. These belong to the whole process, so the tests change variables through
// ScopedEnv, and the one that changes the directory puts it back itself. Where TempDir is used,
// the expected paths lie in its "drives" folder.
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
      {"dot-dot goes back one folder", "C:\\qisong\\sub\\..\\lkt-qs1.txt",
       drives + "/c/qisong/lkt-qs1.txt"},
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

// A path that starts with one backslash names no drive. It takes the drive the working directory
// lies on, and otherwise the drive of the system directory.
TEST(HostPath, RootedPathTakesTheCurrentDrive) {
  TempDir dir;
  // The extra folder "sub" shows that only the drive is taken from the working directory: the
  // result is drives/e/x.txt, not drives/e/sub/x.txt.
  const std::string e = dir.path() + "/drives/e/sub";
  std::filesystem::create_directories(e);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(e.c_str()), 0);
  EXPECT_EQ(hostPath("\\x.txt"), dir.path() + "/drives/e/x.txt");
  // Going back first matters: while the process stands on drive e, the system directory set next
  // would have no say.
  ASSERT_EQ(chdir(saved), 0);
  ScopedEnv system("QISONG_SYSTEM_DIR", "D:\\WINNT\\SYSTEM32");
  EXPECT_EQ(hostPath("\\x.txt"), dir.path() + "/drives/d/x.txt");
}

TEST(HostPath, DefaultsToXdgDataHome) {
  ScopedEnv drives("QISONG_DRIVES", nullptr);
  ScopedEnv data("XDG_DATA_HOME", "/data/home");
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(hostPath("C:\\qisong"), "/data/home/qisong/drives/c/qisong");
  // With neither QISONG_DRIVES nor XDG_DATA_HOME the folder comes from HOME, with .local/share
  // added.
  data.set(nullptr);
  EXPECT_EQ(hostPath("C:\\qisong"), "/home/someone/.local/share/qisong/drives/c/qisong");
  data.set("relative/data");  // not absolute: ignored, as XDG asks
  EXPECT_EQ(hostPath("C:\\qisong"), "/home/someone/.local/share/qisong/drives/c/qisong");
}

TEST(GetSystemDirectory, FollowsTheWindowsBufferContract) {
  ScopedEnv system("QISONG_SYSTEM_DIR", nullptr);
  char buffer[64];
  // On success the length comes back without the NUL: "C:\WINDOWS\SYSTEM32" has 19 characters.
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 19u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM32");
  // Too small: nothing copied, the size needed with the NUL returned.
  char small[19] = "untouched";
  // The 19 bytes would hold the characters but not the NUL, so this is the largest buffer that
  // must still be refused.
  EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), 20u);
  EXPECT_STREQ(small, "untouched");
  EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), 20u);

  system.set("E:\\WINNT\\SYSTEM32");
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "E:\\WINNT\\SYSTEM32");
}

// Every part of the system takes the drive from here, so a directory the
// editor's kMaxPath buffer cannot hold must not give the tools another drive.
TEST(SystemDirectory, OneRuleForTheDirectoryAndItsDrive) {
  // Three characters of "E:\" and kMaxPath - 4 more make kMaxPath - 1, so with its NUL the name
  // fills the buffer exactly.
  const std::string fits = "E:\\" + std::string(kMaxPath - 4, 'w');  // 259 characters
  const std::string tooLong = fits + "w";
  static const struct {
    const char* name;
    const char* value;  // null: unset
    const char* directory;
    // The first character of the value, even where the directory is refused as no drive path; only
    // unset, empty and too long give 'C'.
    char drive;
  } cases[] = {
      {"unset", nullptr, "C:\\WINDOWS\\SYSTEM32", 'C'},
      {"empty", "", "C:\\WINDOWS\\SYSTEM32", 'C'},
      {"another drive", "E:\\WINNT\\SYSTEM32", "E:\\WINNT\\SYSTEM32", 'E'},
      {"case kept", "d:\\windows", "d:\\windows", 'd'},
      {"fits the buffer", fits.c_str(), fits.c_str(), 'E'},
      {"too long for it", tooLong.c_str(), "", 'C'},
      // Not a drive path: the installer would write beside the folder.
      // (the drive is the editor's reading, as before).
      {"a host path", "/some/folder", "", '/'},
      {"a drive alone", "D:", "", 'D'},
      {"drive-relative", "D:windows", "", 'D'},
      {"relative", "windows\\system32", "", 'w'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv system("QISONG_SYSTEM_DIR", c.value);
    EXPECT_EQ(systemDirectory(), c.directory);
    EXPECT_EQ(systemDriveLetter(), c.drive);
    // The editor's own reading: a kMaxPath buffer, "C:" when it does not fit.
    char buffer[kMaxPath];
    const unsigned length = GetSystemDirectoryA(buffer, sizeof buffer);
    // A returned length equal to the buffer size or above means nothing was copied, so buffer must
    // not be read before this line has filled it.
    if (length == 0 || length >= sizeof buffer) std::strcpy(buffer, "C:");
    EXPECT_EQ(buffer[0], systemDriveLetter());
  }
}

// One home for every folder of the user's: $HOME, else the password
// database's, else none (and then nothing under "/").
TEST(HomeFolder, HomeElseThePasswordDatabaseElseNone) {
  ScopedEnv drives("QISONG_DRIVES", nullptr);
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  const passwd* entry = getpwuid(geteuid());
  // Copied at once, because getpwuid returns storage that a later lookup, such as one inside
  // homeFolder, may overwrite.
  const std::string database = entry && entry->pw_dir ? entry->pw_dir : "";
  static const struct {
    const char* name;
    const char* home;  // null: unset
    bool fromDatabase;
  } cases[] = {
      {"set", "/home/someone", false},
      {"unset", nullptr, true},
      {"empty", "", true},
      {"relative", "somewhere", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv home("HOME", c.home);
    const std::string expected = c.fromDatabase ? database : c.home;
    EXPECT_EQ(homeFolder(), expected);
    EXPECT_EQ(userFolder("XDG_DATA_HOME", ".local/share"), expected + "/.local/share");
    EXPECT_EQ(hostPath("C:\\qisong"), expected + "/.local/share/qisong/drives/c/qisong");
  }
  // An absolute XDG_DATA_HOME is the whole answer; .local/share is not added to it.
  ScopedEnv absolute("XDG_DATA_HOME", "/data");
  EXPECT_EQ(userFolder("XDG_DATA_HOME", ".local/share"), "/data");

  // A user the password database does not know, without HOME: no folder.
  if (geteuid() != 0) return;
  ScopedEnv home("HOME", nullptr);
  absolute.set(nullptr);
  // Giving up root cannot be undone, so a child does it and reports through its exit status.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. Status 2 tells
    // a failed switch from a wrong answer, which is 1.
    if (setgid(54321) != 0 || setuid(54321) != 0) _exit(2);
    _exit(homeFolder().empty() && userFolder("XDG_DATA_HOME", ".local/share").empty() &&
                  hostPath("C:\\qisong").empty()
              ? 0
              : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
