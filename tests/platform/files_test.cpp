// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/tempdir.h"

// Exercises the Windows-style file calls on real files in a throwaway directory and compares each
// outcome with what POSIX calls or the test helpers see on disk. Each test makes its own TempDir
// before anything else, and no file passes from one test to the next. The handle calls come first,
// then moving, deleting and telling files apart, and last copying, which has to put a new file in
// the target's place instead of writing into the old one.
TEST(Files, CreateWriteReadThroughWindowsPaths) {
  TempDir dir;
  const HFILE out = _lcreat("C:\\data.txt", 0);
  ASSERT_NE(out, HFILE_ERROR);
  EXPECT_NE(out, 0);
  EXPECT_EQ(_lwrite(out, "abc", 3), 3);
  EXPECT_EQ(_lclose(out), 0);
  EXPECT_EQ(readFile(dir.path() + "/drives/c/data.txt"), "abc");

  const HFILE in = _lopen("C:\\data.txt", OF_READ);
  ASSERT_NE(in, HFILE_ERROR);
  char buffer[8] = {};
  EXPECT_EQ(_lread(in, buffer, sizeof buffer), 3);
  // All three bytes are consumed, so a further read gives 0, the end of the file, and not
  // HFILE_ERROR.
  EXPECT_EQ(_lread(in, buffer, sizeof buffer), 0);
  _lclose(in);

  // Creating again empties the file.
  _lclose(_lcreat("C:\\data.txt", 0));
  EXPECT_EQ(readFile(dir.path() + "/drives/c/data.txt"), "");
}

TEST(Files, OpenRefusesWhatIsNoRegularFileWithoutBlocking) {
  TempDir dir;
  EXPECT_EQ(_lopen("C:\\missing.txt", OF_READ), HFILE_ERROR);
  EXPECT_EQ(_lopen("", OF_READ), HFILE_ERROR);
  EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
  // POSIX open() accepts a directory for reading, so this refusal has to come from a check of the
  // file's type. The same holds for /dev/null below.
  EXPECT_EQ(_lopen(dir.path().c_str(), OF_READ), HFILE_ERROR);
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(_lopen(fifo.c_str(), OF_READ), HFILE_ERROR);  // would block if opened plainly
  EXPECT_EQ(_lopen("/dev/null", OF_READ), HFILE_ERROR);
}

TEST(Files, HandleIsNeverZero) {
  TempDir dir;
  writeFile(dir.file("a"), "x");
  // open() hands out the lowest free descriptor, so with 0 closed the next open would get 0. The
  // copy in saved is made first, as it is the only way back to the real standard input.
  const int saved = dup(0);
  close(0);
  const HFILE h = _lopen(dir.file("a").c_str(), OF_READ);
  EXPECT_NE(h, 0);
  EXPECT_NE(h, HFILE_ERROR);
  _lclose(h);
  // Puts standard input back on descriptor 0 for the tests that follow in this process.
  dup2(saved, 0);
  close(saved);
}

TEST(Files, MoveAndDelete) {
  TempDir dir;
  writeFile(dir.file("target"), "old");
  writeFile(dir.file("new"), "new");
  EXPECT_TRUE(
      MoveFileExA(dir.file("new").c_str(), dir.file("target").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(readFile(dir.file("target")), "new");
  EXPECT_FALSE(fileExists(dir.file("new")));

  // Without the flag an existing target is kept.
  writeFile(dir.file("other"), "other");
  EXPECT_FALSE(MoveFileExA(dir.file("other").c_str(), dir.file("target").c_str(), 0));
  EXPECT_EQ(readFile(dir.file("target")), "new");
  EXPECT_TRUE(DeleteFileA(dir.file("other").c_str()));
  // The first call removed the name, so the second finds nothing and has to report failure.
  EXPECT_FALSE(DeleteFileA(dir.file("other").c_str()));
}

TEST(Files, IdentityTellsFilesApart) {
  TempDir dir;
  writeFile(dir.file("a"), "a");
  writeFile(dir.file("b"), "b");
  // A hard link gives one file two names: a and a2 must compare equal although their paths and
  // handles differ.
  ASSERT_EQ(link(dir.file("a").c_str(), dir.file("a2").c_str()), 0);
  const HFILE a = _lopen(dir.file("a").c_str(), OF_READ);
  const HFILE a2 = _lopen(dir.file("a2").c_str(), OF_READ);
  const HFILE b = _lopen(dir.file("b").c_str(), OF_READ);
  FileIdentity ia, ia2, ib;
  ASSERT_TRUE(fileIdentity(a, &ia) && fileIdentity(a2, &ia2) && fileIdentity(b, &ib));
  EXPECT_EQ(ia, ia2);
  EXPECT_FALSE(ia == ib);
  _lclose(a);
  _lclose(a2);
  _lclose(b);
}

// An installed module may be mapped by a running program: a copy over it
// never rewrites it in place, whatever links it has.
TEST(Files, CopyNeverRewritesAMappedModuleInPlace) {
  TempDir dir;
  const std::string module = dir.file("module.so");
  // Two pages of 4096 bytes, while the new module has only 100 bytes. Were the old file cut in
  // place, byte 8191 would lie in a page past its end, and reading it through the mapping would
  // raise SIGBUS.
  writeFile(module, std::string(8192, 'o'));
  ASSERT_EQ(link(module.c_str(), dir.file("other-link").c_str()), 0);
  writeFile(dir.file("new.so"), std::string(100, 'n'));
  const int fd = open(module.c_str(), O_RDONLY);
  void* mapped = mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  struct stat before;
  ASSERT_EQ(stat(module.c_str(), &before), 0);

  ASSERT_TRUE(CopyFileA(dir.file("new.so").c_str(), module.c_str(), false));
  EXPECT_EQ(readFile(module), std::string(100, 'n'));
  struct stat after;
  ASSERT_EQ(stat(module.c_str(), &after), 0);
  // The old inode is still linked and mapped, so its number cannot have been given to the new
  // file: a different number proves a replacement.
  EXPECT_NE(after.st_ino, before.st_ino);
  // The old file, as mapped and under its other name, is whole.
  EXPECT_EQ(static_cast<const char*>(mapped)[8191], 'o');
  EXPECT_EQ(readFile(dir.file("other-link")), std::string(8192, 'o'));
  munmap(mapped, 8192);
  close(fd);
  // And a device is never a copy's target.
  EXPECT_FALSE(CopyFileA(dir.file("new.so").c_str(), "/dev/null", false));
}

TEST(CopyFile, ReplacesWholeAndKeepsModeBits) {
  TempDir dir;
  writeFile(dir.file("from"), "new");
  chmod(dir.file("from").c_str(), 0751);
  // Longer than the new content, so a copy that overwrote without cutting would leave a tail of
  // 4997 old bytes.
  writeFile(dir.file("to"), std::string(5000, 'o'));
  ASSERT_TRUE(CopyFileA(dir.file("from").c_str(), dir.file("to").c_str(), false));
  EXPECT_EQ(readFile(dir.file("to")), "new");
  struct stat st;
  ASSERT_EQ(stat(dir.file("to").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);

  // With true as the last argument an existing target makes the copy fail. The three calls after
  // it fail for a missing source, a directory as source and a target folder that does not exist.
  EXPECT_FALSE(CopyFileA(dir.file("from").c_str(), dir.file("to").c_str(), true));
  EXPECT_FALSE(CopyFileA(dir.file("missing").c_str(), dir.file("to").c_str(), false));
  EXPECT_FALSE(CopyFileA(dir.path().c_str(), dir.file("to").c_str(), false));
  EXPECT_FALSE(CopyFileA(dir.file("from").c_str(), dir.file("no/dir/to").c_str(), false));
  // None of the four failed copies may have touched the target.
  EXPECT_EQ(readFile(dir.file("to")), "new");
  EXPECT_EQ(filesIn(dir.path()), 2);  // no temporary left behind
}
