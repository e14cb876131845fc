// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/replacefile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

namespace {

// Tests replaceFile, which hands a writer callback a descriptor and puts what it wrote at a target
// path, or leaves the old content there. A table of cases runs prepare, the call and check in a
// folder of its own for each row; separate tests cover live and killed writers, a swapped
// temporary, devices, ownership, read-only folders and other users' links. Tests on the
// ReplaceFile fixture run with unnamed and with named temporaries. That choice is a process-wide
// setting, so whoever changes it must set it back to true.
bool writeText(int fd, const std::string& text) {
  return writeAllBytes(fd, text.data(), text.size());
}

// Sorted because directory_iterator promises no order. Names with a leading dot are included, so
// leftover temporaries show up. The list is complete before it is returned, so a caller may unlink
// and create entries while walking it.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a link is described itself and not the file it names. For a missing path the
// struct stays zeroed, and a check such as S_ISREG or S_ISLNK then fails.
struct stat statOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// Both ways of making the temporary file: unnamed, and under an O_EXCL name
// as on file systems without O_TMPFILE.
class ReplaceFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { useUnnamedTemporaries(GetParam()); }
  // The setting outlives the fixture, and tests outside it would otherwise inherit the named kind.
  void TearDown() override { useUnnamedTemporaries(true); }
  TempDir dir;
};

// The lambda gives each run a readable suffix, Unnamed or Named, in place of an index.
INSTANTIATE_TEST_SUITE_P(Temporaries, ReplaceFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// One row a target: what stands there, what the call must do, and what
// must be true of the directory afterwards.
struct Case {
  const char* name;
  std::function<void(const std::string& dir)> prepare;  // makes "target" (and more)
  ReplaceOptions options;
  // Makes the writer write "half", set errno to EIO and return false.
  bool writerFails;
  bool succeeds;
  // Compared only when succeeds is false; rows that succeed carry 0.
  int error;  // errno on failure
  // Runs after failed calls too, where it proves that the old state survived.
  std::function<void(const std::string& dir)> check;
};

// With followLinks off, a link at the target makes the call fail with ELOOP, and both the link and
// its file stay as they were.
ReplaceOptions noLinks() {
  ReplaceOptions options;
  options.followLinks = false;
  return options;
}

// With these options the link itself gives way to a regular file, and the file it named keeps its
// text.
ReplaceOptions ownFile() {
  ReplaceOptions options;
  options.replaceLinks = true;
  options.inPlace = false;
  return options;
}

// The callback is asked about the file already there; its false makes the call fail with EEXIST
// before the old text is touched.
ReplaceOptions refuseAll() {
  ReplaceOptions options;
  options.acceptExisting = [](const ExistingFile&) { return false; };
  return options;
}

// Returns a reference to one table built on first use. The test derives a row's number from its
// address in this table, which a returned copy would break.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"new file",
       [](const std::string&) {},
       {},
       false,
       true,
       0,
       [](const std::string& d) {
         EXPECT_EQ(readFile(d + "/target"), "new");
         // The mask can only be read by setting it, so it is set to 0 and put back at once. With a
         // mask of 022 the new file must have mode 0644.
         const mode_t mask = umask(0);
         umask(mask);
         EXPECT_EQ(statOf(d + "/target").st_mode & 07777, 0666u & ~mask);
       }},
      {"private file keeps its mode",
       [](const std::string& d) {
         writeFile(d + "/target", "old");
         chmod((d + "/target").c_str(), 0600);
       },
       {},
       false,
       true,
       0,
       [](const std::string& d) {
         EXPECT_EQ(readFile(d + "/target"), "new");
         EXPECT_EQ(statOf(d + "/target").st_mode & 07777, 0600u);
       }},
      {"script keeps its mode",
       [](const std::string& d) {
         writeFile(d + "/target", "old");
         chmod((d + "/target").c_str(), 0755);
       },
       {},
       false,
       true,
       0,
       [](const std::string& d) { EXPECT_EQ(statOf(d + "/target").st_mode & 07777, 0755u); }},
      {"symbolic link is followed and stays",
       [](const std::string& d) {
         writeFile(d + "/real", "old");
         // 0640 is not what a new file gets under the common mask 022, so finding it afterwards
         // shows that the mode came from the old file.
         chmod((d + "/real").c_str(), 0640);
         // A relative link is resolved from the folder it stands in, so "real" means the file in
         // this row's folder, whatever the working directory.
         symlink("real", (d + "/target").c_str());
       },
       {},
       false,
       true,
       0,
       [](const std::string& d) {
         EXPECT_TRUE(S_ISLNK(statOf(d + "/target").st_mode));
         EXPECT_EQ(readFile(d + "/real"), "new");
         EXPECT_EQ(statOf(d + "/real").st_mode & 07777, 0640u);
       }},
      {"dangling link makes the file it names",
       [](const std::string& d) { symlink("real", (d + "/target").c_str()); },
       {},
       false,
       true,
       0,
       [](const std::string& d) {
         // The link must survive and the missing file appear behind it; a rename over the link's
         // own name would lose the link.
         EXPECT_TRUE(S_ISLNK(statOf(d + "/target").st_mode));
         EXPECT_EQ(readFile(d + "/real"), "new");
       }},
      {"link refused when links are not followed",
       [](const std::string& d) {
         writeFile(d + "/real", "old");
         symlink("real", (d + "/target").c_str());
       },
       noLinks(), false, false, ELOOP,
       [](const std::string& d) {
         EXPECT_TRUE(S_ISLNK(statOf(d + "/target").st_mode));
         EXPECT_EQ(readFile(d + "/real"), "old");
       }},
      {"link replaced by a file of its own when links are replaced",
       [](const std::string& d) {
         writeFile(d + "/real", "old");
         symlink("real", (d + "/target").c_str());
       },
       ownFile(), false, true, 0,
       [](const std::string& d) {
         EXPECT_TRUE(S_ISREG(statOf(d + "/target").st_mode));
         EXPECT_EQ(readFile(d + "/target"), "new");
         EXPECT_EQ(readFile(d + "/real"), "old");
       }},
      {"hard links keep sharing the file",
       [](const std::string& d) {
         writeFile(d + "/target", "old");
         // Renaming a new file over one name would leave the other with the old text. Both names
         // must show the new text and the same inode, so the shared file itself has to be written.
         link((d + "/target").c_str(), (d + "/other").c_str());
       },
       {},
       false,
       true,
       0,
       [](const std::string& d) {
         EXPECT_EQ(readFile(d + "/other"), "new");
         EXPECT_EQ(statOf(d + "/target").st_ino, statOf(d + "/other").st_ino);
       }},
      {"failing writer keeps the old file",
       [](const std::string& d) { writeFile(d + "/target", "old"); },
       {},
       true,
       false,
       EIO,
       [](const std::string& d) { EXPECT_EQ(readFile(d + "/target"), "old"); }},
      {"failing writer keeps a hard-linked file",
       [](const std::string& d) {
         writeFile(d + "/target", "old");
         // The hard case for a failing writer: the file has to be written in place, yet "half"
         // must not be left in it, seen here through the other name.
         link((d + "/target").c_str(), (d + "/other").c_str());
       },
       {},
       true,
       false,
       EIO,
       [](const std::string& d) { EXPECT_EQ(readFile(d + "/other"), "old"); }},
      {"check refuses the existing file",
       [](const std::string& d) { writeFile(d + "/target", "old"); }, refuseAll(), false, false,
       EEXIST, [](const std::string& d) { EXPECT_EQ(readFile(d + "/target"), "old"); }},
      {"FIFO is never opened",
       [](const std::string& d) { mkfifo((d + "/target").c_str(), 0600); },
       {},
       false,
       false,
       EINVAL,
       [](const std::string& d) { EXPECT_TRUE(S_ISFIFO(statOf(d + "/target").st_mode)); }},
      {"directory is refused",
       [](const std::string& d) { mkdir((d + "/target").c_str(), 0700); },
       {},
       false,
       false,
       EISDIR,
       [](const std::string& d) { EXPECT_TRUE(S_ISDIR(statOf(d + "/target").st_mode)); }},
      {"stale temporary of a killed writer is removed",
       [](const std::string& d) {
         writeFile(d + "/target", "old");
         // It has the name form of a temporary, but no process holds a lock on it;
         // TemporaryOfALiveWriterIsKept has the locked counterpart.
         writeFile(d + "/.target.~abc123", std::string(1000, 'x'));
       },
       {},
       false,
       true,
       0,
       [](const std::string& d) { EXPECT_FALSE(fileExists(d + "/.target.~abc123")); }},
  };
  return table;
}

}  // namespace

TEST_P(ReplaceFile, HostileAndOrdinaryTargets) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The row's position in the table gives each case a folder of its own, so what one row leaves
    // cannot affect the next.
    const std::string d = dir.file(std::string("case-") + std::to_string(&c - cases().data()));
    std::filesystem::create_directory(d);
    c.prepare(d);
    // Cleared so that an error left by prepare or an earlier row cannot pass for this call's.
    errno = 0;
    const bool ok = replaceFile((d + "/target").c_str(),
                                [&](int fd) {
                                  if (c.writerFails) {
                                    writeText(fd, "half");
                                    // The caller must get the writer's own errno back, so
                                    // replaceFile's cleaning up after the failure may not change
                                    // it.
                                    errno = EIO;
                                    return false;
                                  }
                                  return writeText(fd, "new");
                                },
                                c.options);
    EXPECT_EQ(ok, c.succeeds);
    if (!c.succeeds) {
      EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    c.check(d);
    // Nothing of ours is left beside the target.
    for (const std::string& name : namesIn(d))
      EXPECT_EQ(name.find(".~"), std::string::npos) << name;
  }
}

TEST_P(ReplaceFile, LongNamesStillGetATemporary) {
  // A temporary named like .target.~abc123 is 9 characters longer than its target. A name of 200
  // gives 209, which fits the usual limit of 255; 248 gives 257 and 255 gives 264, which do not.
  for (size_t length : {200u, 248u, 255u}) {
    const std::string target = dir.file(std::string(length, 'n'));
    writeFile(target, "old");
    EXPECT_TRUE(replaceFile(target.c_str(), [](int fd) { return writeText(fd, "new"); })) << length;
    EXPECT_EQ(readFile(target), "new");
  }
}

TEST_P(ReplaceFile, TemporaryOfALiveWriterIsKept) {
  writeFile(dir.file("target"), "old");
  const std::string live = dir.file(".target.~live00");
  writeFile(live, "in use");
  const int fd = open(live.c_str(), O_RDONLY);
  // The lock is what marks the writer as alive. flock belongs to the open file and not to the
  // process, so it also holds against a second open made by replaceFile in this same process.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(replaceFile(dir.file("target").c_str(), [](int f) { return writeText(f, "new"); }));
  EXPECT_EQ(readFile(live), "in use");
  close(fd);
}

TEST_P(ReplaceFile, KilledWriterLeavesNothingForLong) {
  writeFile(dir.file("target"), "old");
  for (int round = 0; round < 3; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      replaceFile(dir.file("target").c_str(), [](int fd) {
        writeText(fd, std::string(1 << 16, 'x'));
        // Keeps the child inside the writer, so the kill comes after 65536 bytes are written but
        // before the replacement can be finished.
        pause();
        return true;
      });
      // Should replaceFile return, the child must end here, without running the rest of the test
      // or the destructor of dir, which belong to the parent.
      _exit(0);
    }
    // Gives the child 50 ms to get into its writer.
    usleep(50000);
    kill(child, SIGKILL);
    // Waits until the child is gone, and its open files and locks with it, before the next round
    // or the final write.
    waitpid(child, nullptr, 0);
  }
  EXPECT_EQ(readFile(dir.file("target")), "old");
  // The next write clears what killed writers left under a name.
  EXPECT_TRUE(replaceFile(dir.file("target").c_str(), [](int fd) { return writeText(fd, "new"); }));
  // "drives" comes with the test folder. Anything else beside the target would be a leftover of
  // the three killed writers.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"drives", "target"}));
}

// Another user of a shared directory swaps a link to the victim's file in
// under the temporary name while the dictionary is written.
TEST(ReplaceFileRace, SwappedTemporaryNeverReplacesTheTarget) {
  // Only a named temporary can be swapped, since an unnamed one has no directory entry to replace.
  useUnnamedTemporaries(false);
  TempDir dir;
  writeFile(dir.file("victim"), "private");
  writeFile(dir.file("target"), "old");
  const bool ok = replaceFile(dir.file("target").c_str(), [&](int fd) {
    for (const std::string& name : namesIn(dir.path())) {
      // rfind from position 0 tests for the prefix, so only the temporaries of this target are
      // swapped.
      if (name.rfind(".target.~", 0) != 0) continue;
      unlink(dir.file(name).c_str());
      symlink(dir.file("victim").c_str(), dir.file(name).c_str());
    }
    // The descriptor still leads to the unlinked file, so this write succeeds and the victim is
    // not touched. The call must notice that the name no longer leads to that file, or it would
    // move the planted link onto the target.
    return writeText(fd, "dictionary");
  });
  useUnnamedTemporaries(true);
  EXPECT_FALSE(ok);
  EXPECT_EQ(readFile(dir.file("victim")), "private");
  EXPECT_EQ(readFile(dir.file("target")), "old");
}

TEST(ReplaceFileDevices, DeviceIsWrittenInPlaceNeverReplaced) {
  EXPECT_TRUE(replaceFile("/dev/null", [](int fd) { return writeText(fd, "x"); }));
  // A rename by root would have left a regular file where the device stood.
  EXPECT_TRUE(S_ISCHR(statOf("/dev/null").st_mode));
}

// The replacement keeps the file's owner and group: root meets another
// user's file (root alone may give one away); anyone else his own, in
// another group of his where he has one.
TEST(ReplaceFileOwner, OwnerIsKeptWherePermitted) {
  TempDir dir;
  writeFile(dir.file("target"), "old");
  uid_t uid = 1234;
  gid_t gid = 1234;
  if (geteuid() != 0) {
    uid = geteuid();
    gid = getegid();
    // With more than 64 groups getgroups returns -1; the loop below then does not run and the file
    // keeps the user's own group.
    gid_t groups[64];
    const int count = getgroups(64, groups);
    for (int i = 0; i < count; ++i)
      if (groups[i] != gid) gid = groups[i];
  }
  ASSERT_EQ(chown(dir.file("target").c_str(), uid, gid), 0);
  chmod(dir.file("target").c_str(), 0640);
  EXPECT_TRUE(replaceFile(dir.file("target").c_str(), [](int fd) { return writeText(fd, "new"); }));
  const struct stat st = statOf(dir.file("target"));
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(dir.file("target")), "new");
}

TEST(ReplaceFileDirectory, ReadOnlyDirectoryWritesAWritableFileInPlace) {
  // Root may write the directory and so replaces the file; anyone else
  // writes it in place. Either way the new text is there.
  TempDir dir;
  const std::string d = dir.file("ro");
  std::filesystem::create_directory(d);
  writeFile(d + "/target", "old");
  // No entry can be made or renamed here without root, which rules out a temporary beside the
  // target, while the file itself stays writable.
  chmod(d.c_str(), 0555);
  EXPECT_TRUE(replaceFile((d + "/target").c_str(), [](int fd) { return writeText(fd, "new"); }));
  EXPECT_EQ(readFile(d + "/target"), "new");
  // Without write permission on the folder, an ordinary user could not remove the file in it
  // afterwards.
  chmod(d.c_str(), 0755);
}

// Another user's link is never followed, wherever it stands: in a shared
// sticky folder he planted it to make the victim's write land on the
// victim's own file. The name itself is replaced where the system permits,
// else the write fails; the file it names never changes.
TEST(ReplaceFileLinks, AnotherUsersLinkIsNeverFollowed) {
  OtherUser other;
  if (!other.available()) GTEST_SKIP() << "needs root to make a second user";
  const struct {
    const char* name;
    const char* target;  // below the test folder
    // Returns whether the link was really made, so a row cannot pass without one.
    std::function<bool(const std::string& dir, OtherUser& other)> plant;
    bool written;  // the call succeeds, a regular file now at target
    int error;
  } cases[] = {
      {"planted in a sticky shared folder", "shared/target",
       [](const std::string& d, OtherUser& o) {
         return o.run(
             [&] { return symlink((d + "/victim").c_str(), (d + "/shared/target").c_str()) == 0; });
       },
       true, 0},
      {"given to him in the victim's own folder", "target",
       [](const std::string& d, OtherUser& o) {
         // Made by the test's own user and then given away. lchown changes the link; chown would
         // follow it and give away the victim's file.
         return symlink((d + "/victim").c_str(), (d + "/target").c_str()) == 0 &&
                lchown((d + "/target").c_str(), o.uid(), o.gid()) == 0;
       },
       true, 0},
      {"reached through the victim's own link", "target",
       [](const std::string& d, OtherUser& o) {
         // Two hops: the first link is the victim's own and may be followed, but it leads to one
         // that the other user made. The call must then fail with EACCES, so checking the owner of
         // the first link alone is not enough.
         return symlink("shared/hop", (d + "/target").c_str()) == 0 && o.run([&] {
           return symlink((d + "/victim").c_str(), (d + "/shared/hop").c_str()) == 0;
         });
       },
       false, EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Lets the other user pass through the test folder to reach the shared one.
    chmod(dir.path().c_str(), 0755);
    const std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, so the full mode with the sticky bit is set separately.
    chmod(shared.c_str(), 01777);
    writeFile(dir.file("victim"), "private");
    ASSERT_TRUE(c.plant(dir.path(), other));
    errno = 0;
    const std::string target = dir.file(c.target);
    EXPECT_EQ(replaceFile(target.c_str(), [](int fd) { return writeText(fd, "new"); }), c.written);
    EXPECT_EQ(readFile(dir.file("victim")), "private");
    if (c.written) {
      EXPECT_TRUE(S_ISREG(statOf(target).st_mode));
      EXPECT_EQ(readFile(target), "new");
    } else {
      EXPECT_EQ(errno, c.error);
      // A refused call leaves the link where it stood.
      EXPECT_TRUE(S_ISLNK(statOf(target).st_mode));
    }
  }
}
