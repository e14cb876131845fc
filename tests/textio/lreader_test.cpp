// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/lreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

std::vector<std::string> nextlines(const std::string& path) {
  lreader reader;
  std::vector<std::string> lines;
  // The marker makes a failed open differ from an empty file, which gives no lines at all.
  if (!reader.open(path.c_str(), nullptr)) return {"<not opened>"};
  chars line;
  while (reader.nextline(line)) lines.emplace_back(line.text());
  EXPECT_EQ(reader.ateof(), 1);
  return lines;
}

std::vector<std::string> readlines(const std::string& path) {
  lreader reader;
  std::vector<std::string> lines;
  reader.open(path.c_str(), nullptr);
  chars line;
  while (!reader.ateof()) {
    // readline() appends, so without this each entry would also hold the lines before it.
    line.clear();
    reader.readline(line);
    lines.emplace_back(line.text() ? line.text() : "");
  }
  return lines;
}

}  // namespace

TEST(Lreader, LineEnds) {
  using V = std::vector<std::string>;
  // The buffer is 136 bytes by default, so 135 letters and the CR fill it exactly and the LF comes
  // with the next fill. A reader that forgot the CR would deliver "\ndef", since a lone LF belongs
  // to the line.
  const std::string x135(135, 'x');
  // More than two buffers of 136 bytes, so the line has to be put together from several fills.
  const std::string long300(300, 'L');
  // nextline() skips empty lines and those that start with "//", but delivers a line of blanks. A
  // NUL ends only the text: what follows is dropped up to the line end, so "ab\0cd ef\r\ngh" gives
  // "ab" and "gh".
  static const struct {
    const char* name;
    std::string bytes;
    V next;  // what nextline delivers
  } cases[] = {
      {"empty file", "", {}},
      {"no line end at the end", "abc", {"abc"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"lone CR", "abc\rdef", {"abc", "def"}},
      {"CR CR LF gives an empty line, skipped", "abc\r\r\n", {"abc"}},
      {"LF alone is part of the line", "a b\nc d\n", {"a b\nc d\n"}},
      {"CR LF split between two fills", x135 + "\r\ndef", {x135, "def"}},
      {"last byte a lone CR", "abc\r", {"abc"}},
      {"300-byte line", long300 + "\r\nz", {long300, "z"}},
      {"comments and empty lines skipped", "// note\r\n\r\n   \r\nx\r\n", {"   ", "x"}},
      {"one slash is delivered", "/\r\n", {"/"}},
      {"slashes after blanks are delivered", "  // x\r\n", {"  // x"}},
      {"many skipped lines in a row", std::string(5000, '\r') + "x", {"x"}},
      {"NUL ends the line's text", std::string("ab\0cd ef\r\ngh", 12), {"ab", "gh"}},
      {"NUL first makes an empty line", std::string("\0zz\r\nq", 6), {"q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("f"), c.bytes);
    EXPECT_EQ(nextlines(dir.file("f")), c.next);
  }
}

TEST(Lreader, ReadlineKeepsEmptyLines) {
  TempDir dir;
  writeFile(dir.file("f"), "abc\r\r\ndef");
  // The first CR ends "abc" and the CR LF after it ends an empty line, which nextline() would have
  // skipped.
  EXPECT_EQ(readlines(dir.file("f")), (std::vector<std::string>{"abc", "", "def"}));
}

TEST(Lreader, NulCutAcrossFills) {
  TempDir dir;
  std::string bytes = "a";
  bytes += '\0';
  // The 400 bytes after the NUL span several fills, and the reader must go on dropping them until
  // the CR LF; otherwise some of the 'y' would show up as text.
  bytes += std::string(400, 'y') + "\r\nnext";
  writeFile(dir.file("f"), bytes);
  EXPECT_EQ(nextlines(dir.file("f")), (std::vector<std::string>{"a", "next"}));
}

TEST(Lreader, CountsPhysicalLines) {
  TempDir dir;
  writeFile(dir.file("f"), "// c\r\n\r\nx\r\ny");
  lreader reader;
  ASSERT_NE(reader.open(dir.file("f").c_str(), nullptr), 0);
  chars line;
  ASSERT_EQ(reader.nextline(line), 1);
  EXPECT_EQ(reader.lineno(), 3);
  ASSERT_EQ(reader.nextline(line), 1);
  EXPECT_EQ(reader.lineno(), 4);
  EXPECT_EQ(reader.nextline(line), 0);
  EXPECT_EQ(reader.lineno(), 4);
}

TEST(Lreader, EmptyFileIsAtEndAtOnce) {
  TempDir dir;
  writeFile(dir.file("f"), "");
  lreader reader;
  ASSERT_NE(reader.open(dir.file("f").c_str(), nullptr), 0);
  chars line;
  EXPECT_EQ(reader.nextline(line), 0);
  EXPECT_EQ(reader.ateof(), 1);
  EXPECT_EQ(reader.capacity(), 136);
}

TEST(Lreader, ReadlineAppendsToWhatTheLineHolds) {
  TempDir dir;
  writeFile(dir.file("f"), "def\r\n");
  lreader reader;
  reader.open(dir.file("f").c_str(), nullptr);
  chars line("abc");
  // The return value is the length of the whole text, 3 + 3 = 6, and not only of what was read.
  EXPECT_EQ(reader.readline(line), 6);
  EXPECT_STREQ(line.text(), "abcdef");
}

TEST(Lreader, MissingFileAndNoBuffer) {
  TempDir dir;
  lreader reader;
  EXPECT_EQ(reader.open(dir.file("missing").c_str(), nullptr), 0);
  EXPECT_EQ(reader.isopen(), 0);
  writeFile(dir.file("f"), "x y");
  lreader empty;
  // The size is set before open(), so the reader starts without room for a single byte.
  empty.resize(0);
  chars line;
  // A zero-byte buffer opens, reads nothing and never loops.
  EXPECT_EQ(empty.capacity(), 0);
  ASSERT_NE(empty.open(dir.file("f").c_str(), nullptr), 0);
  EXPECT_EQ(empty.nextline(line), 0);
  EXPECT_TRUE(line.isempty());
  EXPECT_EQ(empty.ateof(), 1);
}

// A shared byte allowance: exactly enough reads the file whole, one byte
// short ends the reader with the line in hand incomplete.
TEST(Lreader, ByteBudgetAtItsBoundary) {
  TempDir dir;
  // The sum is 5 + 5 + 302 + 3: two short lines with CR LF, the long one with CR LF, and "d 4"
  // without a line end.
  const std::string text = "a 1\r\nb 2\r\n" + std::string(300, 'c') + "\r\nd 4";  // 315 bytes
  writeFile(dir.file("f"), text);
  // A budget of 200 leaves 200 - 10 = 190 bytes for the long line. With 10 the third read gets
  // nothing and gives "", which still counts as over. With 315 the allowance also ends at 0, but
  // so does the file, so it is not over.
  static const struct {
    const char* name;
    unsigned long long budget;
    std::vector<std::string> lines;
    bool over;
  } cases[] = {
      {"exactly the file", 315, {"a 1", "b 2", std::string(300, 'c'), "d 4"}, false},
      {"more than the file", 1000, {"a 1", "b 2", std::string(300, 'c'), "d 4"}, false},
      {"one byte short: the last line is cut",
       314,
       {"a 1", "b 2", std::string(300, 'c'), "d "},
       true},
      {"inside a long line", 200, {"a 1", "b 2", std::string(190, 'c')}, true},
      {"at a line end", 10, {"a 1", "b 2", ""}, true},
      {"nothing left", 0, {""}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long long left = c.budget;
    lreader reader;
    // The reader counts down the caller's variable through this pointer, so left must outlive the
    // reading.
    reader.budget(&left);
    ASSERT_NE(reader.open(dir.file("f").c_str(), nullptr), 0);
    std::vector<std::string> lines;
    chars line;
    while (!reader.ateof()) {
      line.clear();
      reader.readline(line);
      lines.emplace_back(line.text() ? line.text() : "");
    }
    // Only done within the budget: in the cut cases an empty last line is part of what is
    // expected.
    if (!c.over && lines.back().empty()) lines.pop_back();  // the read that met the end
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.overbudget(), c.over);
    // Only the bytes of the file are taken: 1000 leaves 685, while the budgets up to 315 are used
    // up.
    EXPECT_EQ(left, c.budget > 315 ? c.budget - 315 : 0);
  }
}

TEST(Lreader, TellsALineCutByNul) {
  TempDir dir;
  // The explicit length of 14 is needed because the string would otherwise end at the first NUL.
  writeFile(dir.file("f"), std::string("ab\0cd\r\nef\r\n\0\r\n", 14));
  lreader reader;
  reader.open(dir.file("f").c_str(), nullptr);
  chars line;
  // cut() speaks of the latest line only, so it must fall back to false at "ef". The third line
  // holds nothing but a NUL: its text is empty, and only cut() tells it from a truly empty line.
  static const struct {
    const char* text;
    bool cut;
  } expected[] = {{"ab", true}, {"ef", false}, {"", true}};
  for (const auto& e : expected) {
    line.clear();
    reader.readline(line);
    EXPECT_STREQ(line.text() ? line.text() : "", e.text);
    EXPECT_EQ(reader.cut(), e.cut) << e.text;
  }
}
