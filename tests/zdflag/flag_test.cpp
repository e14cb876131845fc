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
#include "tests/support/tempdir.h"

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
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir_.path().c_str(), 1);
  char path[4096];
  SharedSectionPath("qs32zd.shared", path, sizeof path);
  const std::string dir = dir_.path() + "/qisong-" + std::to_string(geteuid());
  EXPECT_EQ(std::string(path), dir + "/qs32zd.shared");
  Ptr a = client();
  EXPECT_EQ(first_.rfind("loaded ", 0), 0u);
  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  unsetenv("TMPDIR");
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
  setenv("XDG_RUNTIME_DIR", "/proc", 1);  // not the user's private directory
  setenv("TMPDIR", "/nonexistent", 1);    // and no place to make one
  Ptr a = client();
  EXPECT_EQ(first_, "loaded 0");
  Ptr b = client();
  EXPECT_EQ(ask(*a, "set 3"), "3");
  EXPECT_EQ(ask(*a, "get"), "3");
  EXPECT_EQ(ask(*b, "get"), "0");
  unsetenv("TMPDIR");
}
