// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "tests/support/tempdir.h"

TEST(Operations, ABuildFromResetToWrite) {
  TempDir dir;
  EXPECT_EQ(ZdReset(0), 1);
  ZdAddLine("kha X");
  ZdAddLine("");
  ZdAddLine("ka Y");
  ZdAddLine("// nothing");
  ZdAddLine(("#include <o=" + dir.file("o.zd") + ">").c_str());
  EXPECT_EQ(ZdCount(), 2);
  EXPECT_EQ(ZdSort('2'), 1);
  // The o= option outranks the name passed in, so the write below is given slot.zd but fills o.zd.
  EXPECT_EQ(std::string(ZdTarget("slot.zd")), dir.file("o.zd"));
  ASSERT_NE(ZdWrite(dir.file("slot.zd").c_str(), nullptr), 0);
  const std::string zd = readFile(dir.file("o.zd"));
  EXPECT_EQ(zd.substr(4, 4), std::string("dpy\0", 4));
  // After the 32 header bytes come the sorted entries, each text led by its length: ka first,
  // although kha was added before it.
  EXPECT_EQ(zd.substr(32), "\x02ka\x01Y\x03kha\x01X");

  // A second build starts from number 0 without the first build's options,
  // and keeps the order code.
  EXPECT_EQ(ZdReset(0), 1);
  EXPECT_EQ(ZdCount(), 0);
  EXPECT_STREQ(ZdTarget("slot.zd"), "slot.zd");
  ASSERT_NE(ZdWrite(dir.file("second.zd").c_str(), nullptr), 0);
  EXPECT_EQ(readFile(dir.file("second.zd")).substr(4, 4), std::string("dpy\0", 4));
  // An unknown code still returns 1 and selects the default order, seen as dqs in the file.
  EXPECT_EQ(ZdSetOrder('x'), 1);
  ASSERT_NE(ZdWrite(dir.file("third.zd").c_str(), nullptr), 0);
  EXPECT_EQ(readFile(dir.file("third.zd")).substr(4, 4), std::string("dqs\0", 4));
}

TEST(Operations, AddFileCountsTheEntriesAdded) {
  TempDir dir;
  writeFile(dir.file("f.txt"), "a 1\r\nb 2\r\nnothing\r\n");
  ZdReset(0);
  ZdAddLine("x y");
  // The one-column line "nothing" adds no entry, so three lines count as 2.
  EXPECT_EQ(ZdAddFile(dir.file("f.txt").c_str()), 2);
  EXPECT_EQ(ZdAddFile(dir.file("none.txt").c_str()), 0);
  EXPECT_EQ(ZdAddFile(""), 0);
  EXPECT_EQ(ZdAddFile(nullptr), 0);
  EXPECT_EQ(ZdCount(), 3);
  ZdReset(0);
}
