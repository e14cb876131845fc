#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "builder/wlkt8.h"
#include "tests/support/tempdir.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

int filesIn(const std::string& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file();
  return n;
}

}  // namespace

TEST(ZdWriter, TheFormatExample) {
  TempDir dir;
  wlkt8_ table;
  table.store("ab", "X");
  table.store("c", "YZ");
  ASSERT_NE(table.write(dir.file("x.zd").c_str(), "dpy"), 0);
  EXPECT_EQ(readFile(dir.file("x.zd")),
            bytes({0x18, 0, 0, 0, 0x64, 0x70, 0x79, 0, 2, 0, 1, 0, 2, 0, 0, 0,
                   0x0A, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0,
                   0x02, 0x61, 0x62, 0x01, 0x58, 0x01, 0x63, 0x02, 0x59, 0x5A}));
}

TEST(ZdWriter, EmptyTableIs32Bytes) {
  TempDir dir;
  wlkt8_ table;
  ASSERT_NE(table.write(dir.file("e.zd").c_str(), "dqs"), 0);
  EXPECT_EQ(readFile(dir.file("e.zd")),
            bytes({24, 0, 0, 0, 'd', 'q', 's', 0, 2, 0, 1, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ZdWriter, Magic) {
  static const struct {
    const char* name;
    const char* id;
    char order;
    std::string magic;
  } cases[] = {
      {"four letters", "abcd", '1', "abcd"},
      {"longer id: first four", "abcdef", '1', "abcd"},
      {"two letters", "ab", '1', std::string("ab\0\0", 4)},
      {"one letter", "a", '1', std::string("a\0\0\0", 4)},
      {"empty id", "", '1', std::string(4, '\0')},
      {"no id, qs order", nullptr, '1', std::string("dqs\0", 4)},
      {"no id, py order", nullptr, '2', std::string("dpy\0", 4)},
      {"no id, code order", nullptr, '3', std::string("lkt\0", 4)},
      {"no id, never ordered", nullptr, 0, std::string("dqs\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    wlkt8_ table;
    if (c.order) table.setorder(c.order);
    ASSERT_NE(table.write(dir.file("m.zd").c_str(), c.id), 0);
    EXPECT_EQ(readFile(dir.file("m.zd")).substr(4, 4), c.magic);
  }
}

TEST(ZdWriter, ReplacesAnOldFileWhole) {
  TempDir dir;
  writeFile(dir.file("d.zd"), std::string(5000, 'Z'));
  wlkt8_ table;
  table.store("k", "o");
  table.store("k", "o");
  ASSERT_NE(table.write(dir.file("d.zd").c_str(), "dqs"), 0);
  const std::string written = readFile(dir.file("d.zd"));
  EXPECT_EQ(written.size(), 32u + 2 * 4);
  EXPECT_EQ(written.substr(32), "\x01k\x01o\x01k\x01o");
  EXPECT_EQ(written.substr(28, 4), written.substr(16, 4));  // both size words agree
  EXPECT_EQ(filesIn(dir.path()), 1);  // no temporary left behind
}

TEST(ZdWriter, FailureKeepsTheOldFile) {
  TempDir dir;
  wlkt8_ table;
  table.store("k", "o");
  EXPECT_EQ(table.write("", "dqs"), 0);
  EXPECT_EQ(table.write(nullptr, "dqs"), 0);
  EXPECT_EQ(table.write(dir.file("missing/d.zd").c_str(), "dqs"), 0);
  // A directory in the way: the rename fails, the directory and its
  // contents stay, and the temporary is removed again.
  std::filesystem::create_directories(dir.file("busy.zd"));
  writeFile(dir.file("busy.zd/inside"), "kept");
  EXPECT_EQ(table.write(dir.file("busy.zd").c_str(), "dqs"), 0);
  EXPECT_EQ(readFile(dir.file("busy.zd/inside")), "kept");
  EXPECT_EQ(filesIn(dir.path()), 0);
}

TEST(ZdWriter, WriteProtectedDictionaryStays) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempDir dir;
  writeFile(dir.file("ro.zd"), "protected");
  chmod(dir.file("ro.zd").c_str(), 0444);
  wlkt8_ table;
  EXPECT_EQ(table.write(dir.file("ro.zd").c_str(), "dqs"), 0);
  EXPECT_EQ(readFile(dir.file("ro.zd")), "protected");
  EXPECT_EQ(filesIn(dir.path()), 1);
}

TEST(ZdWriter, WindowsShapedName) {
  TempDir dir;
  std::string qisong = dir.qisong();
  wlkt8_ table;
  ASSERT_NE(table.write("C:\\qisong\\lkt-qs1.zd", "dqs"), 0);
  EXPECT_EQ(readFile(qisong + "/lkt-qs1.zd").size(), 32u);
}
