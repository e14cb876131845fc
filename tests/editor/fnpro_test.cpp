// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/fnpro.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempdir.h"

namespace {

// Tests a small store of one-character keys and free lines by writing files byte for byte, reading
// them with fnpro<2> and comparing values or the file written back. readSettings gathers what one
// read leaves behind, so the table test only compares fields. The 2 is the number of free lines
// kept. This text is the comment line expected at the head of a file that is written with it.
const char kComment[] =
    "//lktv4.ini, unless you know what you are doing, don't change this file, but deleting this "
    "file is alright";

struct Read {
  std::string f, s;  // "<absent>" when absent
  int freeLines;
};

// value gives null for an absent key, which a std::string cannot be made from. The texts are
// copied into r because the store ends with this function.
Read readSettings(const std::string& path) {
  fnpro<2> ini;
  Read r;
  r.freeLines = ini.read(path.c_str());
  r.f = ini.value('f') ? ini.value('f') : "<absent>";
  r.s = ini.value('s') ? ini.value('s') : "<absent>";
  return r;
}

}  // namespace

// A line ends at CR LF or at the end of the file. So "f=7\ns=3\n" is one line, and all that
// follows its first = becomes the value of f. Comment lines and empty lines are not counted as
// free lines.
TEST(Fnpro, ReadsKeyLines) {
  static const struct {
    const char* name;
    std::string bytes;
    std::string f, s;
    int freeLines;
  } cases[] = {
      {"the editor's own file", std::string(kComment) + "\r\nf=21\r\ns=57\r\n", "21", "57", 0},
      {"only the comment", std::string(kComment) + "\r\n", "<absent>", "<absent>", 0},
      {"only empty lines", "\r\n\r\n\r\n", "<absent>", "<absent>", 0},
      {"a later key wins", "f=7\r\nf=9\r\n", "9", "<absent>", 0},
      {"blanks beside = make a free line", "f = 7\r\n", "<absent>", "<absent>", 1},
      {"upper case is no key", "F=7\r\n", "<absent>", "<absent>", 1},
      {"an empty value is present", "f=\r\n", "", "<absent>", 0},
      {"a Big5 lead byte is no key", "\xa7=1\r\n", "<absent>", "<absent>", 1},
      {"only two free lines are kept", "a\r\nb\r\nc\r\nf=3\r\n", "3", "<absent>", 2},
      {"LF alone does not end a line", "f=7\ns=3\n", "7\ns=3\n", "<absent>", 0},
      {"the value is taken as it stands", "s= 40 x\r\n", "<absent>", " 40 x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("lktv4.ini"), c.bytes);
    const Read r = readSettings(dir.file("lktv4.ini"));
    EXPECT_EQ(r.f, c.f);
    EXPECT_EQ(r.s, c.s);
    EXPECT_EQ(r.freeLines, c.freeLines);
  }
}

TEST(Fnpro, MissingFileGivesAnEmptyStore) {
  TempDir dir;
  const Read r = readSettings(dir.file("none.ini"));
  EXPECT_EQ(r.f, "<absent>");
  EXPECT_EQ(r.freeLines, 0);
}

TEST(Fnpro, WritesTheEditorsThreeLines) {
  TempDir dir;
  writeFile(dir.file("lktv4.ini"), "x=hello\r\nfree one\r\nf=3\r\n");
  fnpro<2> ini;
  ini.read(dir.file("lktv4.ini").c_str());  // keeps the file open meanwhile
  // Drops x and the free line just read; without it they would be written out again beside f and
  // s.
  ini.reset();
  ini.put('f', "21");
  ini.put('s', "57");
  ini.write(dir.file("lktv4.ini").c_str(), kComment);
  EXPECT_EQ(readFile(dir.file("lktv4.ini")), std::string(kComment) + "\r\nf=21\r\ns=57\r\n");
}

TEST(Fnpro, WritesKeysInOrderThenFreeLines) {
  TempDir dir;
  writeFile(dir.file("in.ini"), "one\r\nz=last\r\n5=five\r\na=\r\ntwo\r\nthree\r\n");
  fnpro<2> ini;
  // Three lines have no key, but the store keeps two: "one" and "two" stay, "three" is dropped.
  EXPECT_EQ(ini.read(dir.file("in.ini").c_str()), 2);
  ini.put('0', "zero");
  // An upper-case letter is no key, so this leaves no trace in the file.
  ini.put('A', "ignored");
  ini.put('b', nullptr);
  EXPECT_EQ(ini.value('b'), nullptr);
  // Keys come out with digits before letters, whatever the order they were put in. The key a has
  // an empty value and is left out, and a null comment writes no comment line.
  ini.write(dir.file("out.ini").c_str(), nullptr);
  EXPECT_EQ(readFile(dir.file("out.ini")), "0=zero\r\n5=five\r\nz=last\r\none\r\ntwo\r\n");
  // A file that cannot be created is silently not written: no folder is
  // made for it, and the values are kept for the next write.
  ini.write(dir.file("no/dir/out.ini").c_str(), kComment);
  EXPECT_FALSE(fileExists(dir.file("no")));
  ini.write(dir.file("again.ini").c_str(), nullptr);
  EXPECT_EQ(readFile(dir.file("again.ini")), readFile(dir.file("out.ini")));
}
