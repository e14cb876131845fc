// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/qsio.h"

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "textio/writer.h"

// Checks opening files and writing lines on real files in a temporary directory. The qsio cases
// cover calls without a path, the join of prefix and name, and one object used for several opens.
// The writer cases cover returned byte counts, CR LF line ends and a device that refuses every
// write.
TEST(Qsio, NoPathNoFile) {
  qsio io;
  EXPECT_EQ(io.exists(nullptr, nullptr), 0);
  EXPECT_EQ(io.exists("", nullptr), 0);
  EXPECT_EQ(io.open("", 0), 0);
  EXPECT_EQ(io.create(nullptr, 0), 0);
  EXPECT_EQ(io.isopen(), 0);
  EXPECT_EQ(io.write("abc", 3), 0);
  EXPECT_EQ(io.close(), 1);
}

TEST(Qsio, PrefixAndNameJoinWithoutSeparator) {
  TempDir dir;
  writeFile(dir.path() + "/drives/c/pre-name", "x");
  qsio io;
  // The prefix is the second argument and is joined as it stands: "C:\pre-" and "name" give
  // C:\pre-name, found under drives/c.
  EXPECT_NE(io.exists("name", "C:\\pre-"), 0);
  EXPECT_EQ(io.isopen(), 0);
  EXPECT_NE(io.exists(nullptr, "C:\\pre-name"), 0);
  EXPECT_EQ(io.exists("C:\\missing", nullptr), 0);
}

TEST(Qsio, OpeningAgainClosesTheFirstFile) {
  TempDir dir;
  writeFile(dir.file("a"), "a");
  writeFile(dir.file("b"), "b");
  qsio io;
  const int first = io.openread(dir.file("a").c_str(), nullptr);
  ASSERT_NE(first, 0);
  const int second = io.openread(dir.file("b").c_str(), nullptr);
  ASSERT_NE(second, 0);
  // The first handle was closed: the system hands the same number out again.
  EXPECT_EQ(second, first);
  // A failed open still gives up the file held before, so nothing is open afterwards.
  EXPECT_EQ(io.openread(dir.file("missing").c_str(), nullptr), 0);
  EXPECT_EQ(io.isopen(), 0);
}

TEST(Writer, WritesLinesWithCrLf) {
  TempDir dir;
  {
    writer out;
    ASSERT_NE(out.openwrite(dir.file("w").c_str(), nullptr), 0);
    EXPECT_EQ(out.writechar('f'), 1);
    EXPECT_EQ(out.writechar('='), 1);
    // The 4 is two bytes of text plus CR LF; the empty line below counts 2.
    EXPECT_EQ(out.writeline("12"), 4);
    EXPECT_EQ(out.lastcount(), 2);
    EXPECT_EQ(out.writeline(""), 2);
    EXPECT_EQ(out.writetext("\xa5\x78"), 2);
  }  // destruction closes
  EXPECT_EQ(readFile(dir.file("w")), "f=12\r\n\r\n\xa5\x78");
}

// A line the system refuses is refused, not counted as the two bytes of
// its line end.
TEST(Writer, RefusedLineIsRefused) {
  writer out;
  if (!out.openwrite("/dev/full", nullptr)) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(out.writeline("key=1"), -1);
  EXPECT_EQ(out.lastcount(), -1);
}
