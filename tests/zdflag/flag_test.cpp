// SPDX-License-Identifier: LGPL-2.1-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/sharedsection.h"
#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Each test gets its own runtime directory, so its flag is its own.
class Flag : public testing::Test {
 protected:
  std::unique_ptr<Child> client() {
    auto child = std::make_unique<Child>(FLAGCLIENT_PATH, std::vector<std::string>{QS32ZD_PATH});
    first_ = child->receive();
    return child;
  }
  static std::string ask(Child& child, const std::string& line) {
    child.send(line);
    return child.receive();
  }
  std::string backing() const { return runtime_.path() + "/qs32zd.shared"; }

  TempDir dir_;
  RuntimeDir runtime_{dir_};
  std::string first_;  // what the last client said when it loaded
};

using Ptr = std::unique_ptr<Child>;

}  // namespace

TEST_F(Flag, TwoProcessesSeeEachOthersWrites) {
  Ptr a = client();
  EXPECT_EQ(first_, "loaded 0");
  Ptr b = client();
  EXPECT_EQ(first_, "loaded 0");
  EXPECT_EQ(ask(*a, "set 1"), "1");
  EXPECT_EQ(ask(*b, "get"), "1");
  EXPECT_EQ(ask(*b, "get"), "1");  // reading does not change it
  EXPECT_EQ(ask(*b, "set 7"), "7");
  EXPECT_EQ(ask(*a, "get"), "7");
  EXPECT_EQ(a->finish(), 0);
  Ptr c = client();
  EXPECT_EQ(first_, "loaded 7");  // b still holds it
}

TEST_F(Flag, AnyValueRoundTrips) {
  Ptr a = client();
  Ptr b = client();
  for (const char* value : {"-2147483648", "2147483647", "-1", "0", "305419896"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ask(*a, std::string("set ") + value), value);
    EXPECT_EQ(ask(*b, "get"), value);
  }
}

TEST_F(Flag, StartsFromZeroWhenEveryHolderIsGone) {
  {
    Ptr a = client();
    Ptr b = client();
    ask(*a, "set 42");
    EXPECT_EQ(a->finish(), 0);
    EXPECT_EQ(b->finish(), 0);
  }
  Ptr c = client();
  EXPECT_EQ(first_, "loaded 0");
}

TEST_F(Flag, AKilledHolderDoesNotKeepTheValue) {
  Ptr a = client();
  EXPECT_EQ(ask(*a, "set 9"), "9");
  a->kill();
  Ptr b = client();
  EXPECT_EQ(first_, "loaded 0");
}

TEST_F(Flag, ManyWritersNeverTearTheValue) {
  Ptr holder = client();
  std::vector<Ptr> writers;
  for (int i = 0; i < 8; ++i) writers.push_back(client());
  for (Ptr& w : writers) w->send("loop 200000");
  std::set<std::string> written;
  for (Ptr& w : writers) {
    const std::string report = w->receive(120);
    EXPECT_EQ(report.rfind("torn 0 wrote ", 0), 0u) << report;
    written.insert(report.substr(std::string("torn 0 wrote ").size()));
  }
  EXPECT_EQ(written.count(ask(*holder, "get")), 1u);
}

TEST_F(Flag, BackingFileIsTheUsersOwn) {
  Ptr a = client();
  struct stat st;
  ASSERT_EQ(lstat(backing().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(Flag, WithoutARuntimeDirectoryAPrivateDirectoryIsMade) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv temporary("TMPDIR", dir_.path());
  char path[4096];
  sharedSectionPath("qs32zd.shared", path, sizeof path);
  const std::string dir = dir_.path() + "/qisong-" + std::to_string(geteuid());
  EXPECT_EQ(std::string(path), dir + "/qs32zd.shared");
  Ptr a = client();
  EXPECT_EQ(first_.rfind("loaded ", 0), 0u);
  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Flag, SymbolicLinkOrForeignFileGivesAPrivateFlag) {
  writeFile(dir_.file("elsewhere"), std::string(4096, '\0'));
  ASSERT_EQ(symlink(dir_.file("elsewhere").c_str(), backing().c_str()), 0);
  {
    Ptr a = client();
    Ptr b = client();
    ask(*a, "set 5");
    EXPECT_EQ(ask(*b, "get"), "0");  // not shared: each has its own
  }
  EXPECT_EQ(readFile(dir_.file("elsewhere")), std::string(4096, '\0'));
  std::filesystem::remove(backing());

  if (geteuid() == 0) {
    // A file of another user in the way.
    writeFile(backing(), std::string(4096, '\0'));
    chmod(backing().c_str(), 0600);
    ASSERT_EQ(chown(backing().c_str(), 65534, 65534), 0);
    Ptr a = client();
    Ptr b = client();
    ask(*a, "set 5");
    EXPECT_EQ(ask(*b, "get"), "0");
  }
}

TEST_F(Flag, NoUsableDirectoryStillLoadsWithAPrivateFlag) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/proc");            // not the user's private directory
  ScopedEnv temporary("TMPDIR", "/nonexistent");            // and no place to make one
  ScopedEnv cache("XDG_CACHE_HOME", "/nonexistent/cache");  // nor in the home
  Ptr a = client();
  EXPECT_EQ(first_, "loaded 0");
  Ptr b = client();
  EXPECT_EQ(ask(*a, "set 3"), "3");
  EXPECT_EQ(ask(*a, "get"), "3");
  EXPECT_EQ(ask(*b, "get"), "0");
}

// A qisong-UID directory in the temporary folder that is not the user's
// private one is never used (the user's processes could disagree about it):
// the section moves to the user's own cache folder, and is still shared.
TEST_F(Flag, ATemporaryDirectoryNotPrivateToTheUserIsPassedOver) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string temporary = dir_.file("tmp");
  std::filesystem::create_directory(temporary);
  ScopedEnv temporaryDir("TMPDIR", temporary);
  const std::string cache = dir_.file("cache");
  ScopedEnv cacheHome("XDG_CACHE_HOME", cache);
  const std::string planted = temporary + "/qisong-" + std::to_string(geteuid());
  const std::string elsewhere = dir_.file("elsewhere");
  static const struct {
    const char* name;
    bool needsRoot;
  } cases[] = {{"open to others", false}, {"a symbolic link", false}, {"another user's", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;
    const std::string name = c.name;
    if (name == "a symbolic link") {
      std::filesystem::create_directory(elsewhere);
      chmod(elsewhere.c_str(), 0700);
      ASSERT_EQ(symlink(elsewhere.c_str(), planted.c_str()), 0);
    } else {
      std::filesystem::create_directory(planted);
      chmod(planted.c_str(), name == "open to others" ? 0777 : 0700);
      if (c.needsRoot) {
        ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
      }
    }
    char path[4096];
    EXPECT_EQ(std::string(sharedSectionPath("qs32zd.shared", path, sizeof path)),
              cache + "/qisong/qs32zd.shared");
    {
      Ptr a = client();
      Ptr b = client();
      EXPECT_EQ(ask(*a, "set 11"), "11");
      EXPECT_EQ(ask(*b, "get"), "11");
    }
    struct stat st;
    ASSERT_EQ(lstat((cache + "/qisong").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(name == "a symbolic link" ? elsewhere : planted));
    std::filesystem::remove(planted);
    std::filesystem::remove_all(elsewhere);
  }

  // Without XDG_CACHE_HOME: ~/.cache, made private when missing.
  cacheHome.set(nullptr);
  const std::string home = dir_.file("home");
  std::filesystem::create_directory(home);
  ScopedEnv homeDir("HOME", home);
  std::filesystem::create_directory(planted);
  chmod(planted.c_str(), 0755);
  char path[4096];
  EXPECT_EQ(std::string(sharedSectionPath("qs32zd.shared", path, sizeof path)),
            home + "/.cache/qisong/qs32zd.shared");
  struct stat st;
  ASSERT_EQ(lstat((home + "/.cache").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A loader that holds the section while it starts it and never finishes
// (stopped, or hostile) delays the next loader only for a while; that one
// then has a private flag.
TEST_F(Flag, WaitingForAnotherLoaderHasATimeLimit) {
  const int fd = open(backing().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  region.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &region), 0);
  Ptr a = client();
  EXPECT_EQ(first_, "loaded 0");
  EXPECT_EQ(ask(*a, "set 4"), "4");
  close(fd);
  Ptr c = client();
  EXPECT_EQ(first_, "loaded 0");
  Ptr d = client();
  EXPECT_EQ(ask(*c, "set 6"), "6");
  EXPECT_EQ(ask(*d, "get"), "6");
  EXPECT_EQ(ask(*a, "set 9"), "9");  // a's flag is its own
  EXPECT_EQ(ask(*d, "get"), "6");
}

// On a full file system the page cannot be reserved: the flag is private,
// and setting or reading it never faults. A tiny tmpfs in a mount namespace
// of the test's own stands for the full runtime file system; where no such
// namespace can be made, the test is skipped. An ordinary user makes it in a
// user namespace of his own, where every folder of the real root's shows as
// nobody's and no library under them would be loaded: there the run is in a
// root of his own (the system's programs and libraries bound in), with the
// flag library and its client copied to it.
TEST_F(Flag, AFullFileSystemGivesAPrivateFlagNotAFault) {
  const std::string mountPoint = dir_.file("full");
  std::filesystem::create_directory(mountPoint);
  static const char kScript[] =
      "mount -t tmpfs -o size=8k tmpfs \"$3\" 2>/dev/null || exit 77\n"
      "mkdir -m 0700 \"$3/run\" && head -c 1048576 /dev/zero >\"$3/fill\" 2>/dev/null\n"
      "printf 'set 5\\nget\\n' | XDG_RUNTIME_DIR=\"$3/run\" \"$1\" \"$2\" || echo \"status $?\"\n"
      // A page left as a hole by an earlier loader.
      "rm -f \"$3/run/qs32zd.shared\" && truncate -s 4096 \"$3/run/qs32zd.shared\" && chmod 600 "
      "\"$3/run/qs32zd.shared\"\n"
      "printf 'set 6\\nget\\n' | XDG_RUNTIME_DIR=\"$3/run\" \"$1\" \"$2\" || echo \"status $?\"\n";
  // The user's own root: $1 the client, $2 the library, $3 the script, $4
  // the folder to make the root in.
  static const char kOwnRoot[] =
      "set -e\n"
      "r=$4\n"
      "mount -t tmpfs -o size=64m,mode=0755 tmpfs \"$r\" 2>/dev/null || exit 77\n"
      "mkdir \"$r/full\" \"$r/dev\" \"$r/tmp\"\n"
      "for d in usr bin sbin lib lib32 lib64 libx32; do\n"
      "  if [ -L \"/$d\" ]; then cp -P \"/$d\" \"$r/$d\"\n"
      "  elif [ -d \"/$d\" ]; then mkdir \"$r/$d\" && mount --rbind \"/$d\" \"$r/$d\"; fi\n"
      "done\n"
      "mount --rbind /dev \"$r/dev\"\n"
      "cp \"$1\" \"$r/flagclient\" && cp \"$2\" \"$r/qs32zd.dll\"\n"
      "exec /usr/sbin/chroot \"$r\" /bin/sh -c \"$3\" sh /flagclient /qs32zd.dll /full\n";
  std::vector<std::string> args = {"--mount",       "sh",        "-c",      kScript, "sh",
                                   FLAGCLIENT_PATH, QS32ZD_PATH, mountPoint};
  if (geteuid() != 0) {
    const std::string root = dir_.file("root");
    std::filesystem::create_directory(root);
    args = {"--user", "--map-root-user", "--mount",   "sh",    "-c", kOwnRoot,
            "sh",     FLAGCLIENT_PATH,   QS32ZD_PATH, kScript, root};
  }
  const RunResult r = runProgram("/usr/bin/unshare", args);
  if (r.status == 77 || r.status == 127 || r.status == 1)
    GTEST_SKIP() << "no tmpfs of our own here: " << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "loaded 0\n5\n5\nloaded 0\n6\n6\n");
}
