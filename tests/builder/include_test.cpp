// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "builder/progress.h"
#include "builder/swlkt8.h"
#include "tests/support/tempdir.h"

namespace {

// Exercises how the dictionary builder handles include lines: which targets and options it takes,
// where included entries land, and what it refuses. Most tests write small files into a temporary
// directory, feed them to a swlkt8_ through addline or addfile, and compare the resulting entries
// in order. Where a refusal or a loss matters, a listener is attached before the lines are added
// and gathers each note with its file, line and reason. The counter here is shared by the whole
// program, so a test that uses it sets it to zero first.
int steps = 0;
void countStep() { ++steps; }

// Lists the entries as "key=output" in the builder's present order, so one comparison checks
// contents, order and count together.
std::vector<std::string> pairs(const swlkt8_& builder) {
  std::vector<std::string> out;
  for (int i = 0; i < builder.count(); ++i)
    out.push_back(std::string(builder.at(i).key()) + "=" + builder.at(i).output());
  return out;
}

// A copy of one note that owns its strings, so a test can look at it after the call that raised it
// has returned.
struct Heard {
  std::string file;
  long long line;
  ZdReason reason;
  std::string detail;
};
// The context must be the std::vector<Heard> given to listen, since the cast is unchecked. A null
// file or detail is stored as an empty string, because a std::string cannot be made from a null
// pointer.
void hear(const ZdNote& note, void* context) {
  static_cast<std::vector<Heard>*>(context)->push_back(
      {note.file ? note.file : "", note.line, note.reason, note.detail ? note.detail : ""});
}
std::vector<ZdReason> reasons(const std::vector<Heard>& heard) {
  std::vector<ZdReason> out;
  for (const Heard& h : heard) out.push_back(h.reason);
  return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Include, OptionsAndMarks) {
  TempDir dir;
  writeFile(dir.file("f.txt"), "k v\r\n");
  const std::string f = dir.file("f.txt");
  static const struct {
    const char* name;
    // What follows "#include " on the line, marks included. The rows show that the two marks need
    // not match and that either may be absent.
    std::string target;
    V entries;
    std::string output, id;
  } cases[] = {
      {"angle brackets", "<" + f + ">", {"k=v"}, "", ""},
      {"quotes", "\"" + f + "\"", {"k=v"}, "", ""},
      {"opening < closing quote", "<" + f + "\"", {"k=v"}, "", ""},
      {"opening mark only", "<" + f, {"k=v"}, "", ""},
      {"closing mark only", f + ">", {"k=v"}, "", ""},
      {"output option", "<o=C:\\elsewhere.zd>", {}, "C:\\elsewhere.zd", ""},
      {"id option", "\"id=abcd\"", {}, "", "abcd"},
      {"o= with one byte is a path", "o=x", {}, "", ""},
      {"id= alone is a path", "id=", {}, "", ""},
      {"a lone mark is empty", "\"", {}, "", ""},
      {"marks only", "<>", {}, "", ""},
      {"options are case-sensitive", "ID=abcd", {}, "", ""},
      {"missing file", dir.file("nothing.txt"), {}, "", ""},
      {"directory", dir.path(), {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new builder for each row, so an option set by one row cannot show up in the next.
    swlkt8_ builder;
    builder.addline(("#include " + c.target).c_str());
    EXPECT_EQ(pairs(builder), c.entries);
    // text() may be null when no option was given, so null is turned into an empty string before
    // the comparison.
    EXPECT_EQ(std::string(builder.outputoption().text() ? builder.outputoption().text() : ""),
              c.output);
    EXPECT_EQ(std::string(builder.idoption().text() ? builder.idoption().text() : ""), c.id);
  }
}

TEST(Include, OptionsDecideTheWrite) {
  TempDir dir;
  swlkt8_ builder;
  builder.addline(("#include <o=" + dir.file("other.zd") + ">").c_str());
  builder.addline("#include id=abcd");
  builder.addline("#include id=wxyz");  // the latest wins
  builder.addline("k v");
  // The o= line takes precedence over the name passed here: the dictionary goes to other.zd and
  // slot.zd is not created.
  ASSERT_NE(builder.writezd(dir.file("slot.zd").c_str(), "dqs"), 0);
  EXPECT_FALSE(fileExists(dir.file("slot.zd")));
  // The id occupies bytes 4 to 7 of the written file.
  EXPECT_EQ(readFile(dir.file("other.zd")).substr(4, 4), "wxyz");
  // Both options last until the builder is reset; without this they would carry over into the next
  // build.
  builder.reset(0);
  EXPECT_TRUE(builder.outputoption().isempty());
  EXPECT_TRUE(builder.idoption().isempty());
}

// A phrase pack from elsewhere, included from a slot, names the user's own
// table with an indented o= line: the table stays, the write fails, and a
// listener hears where the option came from.
TEST(Include, OutputOptionOfAPhrasePackNeverDestroysAFile) {
  TempDir dir;
  const std::string table = "tai5-oan5 \xa5\x78\xc6\x57\r\n";
  writeFile(dir.file("lkt-qs1.txt"), table);
  // The blanks before #include matter: in a file, a line with "#" in its first column is skipped,
  // while an indented include is obeyed.
  writeFile(dir.file("pack.txt"), "a b\r\n   #include <o=" + dir.file("lkt-qs1.txt") + ">\r\n");
  swlkt8_ builder;
  std::vector<Heard> heard;
  builder.listen(hear, &heard);
  builder.addline(("#include " + dir.file("pack.txt")).c_str());
  // Listening ends before the write, so heard holds just what reading the pack raised.
  builder.listen(nullptr, nullptr);
  // target gives the path that a write would really use, here the one from the o= line and not the
  // argument.
  EXPECT_STREQ(builder.target(dir.file("lkt-qs1.zd").c_str()), dir.file("lkt-qs1.txt").c_str());
  // Cleared first, so the EEXIST below must come from writezd and not from an earlier call.
  errno = 0;
  EXPECT_EQ(builder.writezd(dir.file("lkt-qs1.zd").c_str(), "dqs"), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_NE(builder.writeproblem(), nullptr);
  EXPECT_EQ(readFile(dir.file("lkt-qs1.txt")), table);
  EXPECT_FALSE(fileExists(dir.file("lkt-qs1.zd")));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].file, dir.file("pack.txt"));
  EXPECT_EQ(heard[0].line, 2);
  EXPECT_EQ(heard[0].reason, ZdReason::kOutputOption);
}

// An empty file may mean something to someone: only the caller's own
// dictionary name may replace one, never an o= line.
TEST(Include, OutputOptionLeavesAnEmptyFile) {
  TempDir dir;
  writeFile(dir.file("empty"), "");
  writeFile(dir.file("own.zd"), "");
  swlkt8_ builder;
  builder.addline("k v");
  // The empty own.zd is replaced here because it is the name the caller passed, with no o= line in
  // force yet.
  EXPECT_NE(builder.writezd(dir.file("own.zd").c_str(), "dqs"), 0);
  EXPECT_NE(readFile(dir.file("own.zd")), "");
  builder.addline(("#include <o=" + dir.file("empty") + ">").c_str());
  EXPECT_EQ(builder.writezd(dir.file("own.zd").c_str(), "dqs"), 0);
  EXPECT_EQ(readFile(dir.file("empty")), "");
}

TEST(Include, EntriesTakeNumbersAtTheIncludeLine) {
  TempDir dir;
  writeFile(dir.file("inc.txt"), "a 2\r\nb 3\r\n");
  swlkt8_ builder;
  builder.addline("a 1");
  builder.addline(("#include " + dir.file("inc.txt")).c_str());
  builder.addline("a 4");
  // The result counts what this call added, 2, and not the 6 entries the builder then holds.
  EXPECT_EQ(builder.addfile(dir.file("inc.txt").c_str()), 2);
  builder.setorder('1');
  builder.sort();
  // Entries with equal keys keep the order in which they were added. The include put its "a 2"
  // between "a 1" and "a 4", and the later addfile put the second "a 2" behind them.
  EXPECT_EQ(pairs(builder), (V{"a=1", "a=2", "a=4", "a=2", "b=3", "b=3"}));
}

TEST(Include, HashLinesAndIndentedIncludes) {
  TempDir dir;
  writeFile(dir.file("leaf.txt"), "leaf L\r\n");
  writeFile(dir.file("first.txt"), "#include " + dir.file("leaf.txt") + "\r\nx X\r\n");
  writeFile(dir.file("indented.txt"), " #include " + dir.file("leaf.txt") + "\r\nx X\r\n");
  swlkt8_ builder;
  // The include line starts in the first column of the file, so it is skipped and only "x X"
  // counts. Through addline the same text would be obeyed.
  EXPECT_EQ(builder.addfile(dir.file("first.txt").c_str()), 1);
  EXPECT_EQ(pairs(builder), (V{"x=X"}));
  builder.reset(0);
  // The count takes in what nested includes add: one entry from leaf.txt and one from the file
  // itself.
  EXPECT_EQ(builder.addfile(dir.file("indented.txt").c_str()), 2);
  EXPECT_EQ(pairs(builder), (V{"leaf=L", "x=X"}));
}

TEST(Include, ProgressStepsForLinesThatReachTheLineStep) {
  TempDir dir;
  // Eight lines, the last without a line end. The empty line and those that begin with "//" or "#"
  // take no step. The other five do, even the blank, one-column and indented comment lines that
  // add no entry.
  writeFile(dir.file("p.txt"), "x y\r\n   \r\nsingle\r\n  // c\r\n\r\n// c\r\n#x y\r\nlast one");
  swlkt8_ builder;
  steps = 0;
  SetStepProgress(countStep);
  builder.addline(("#include " + dir.file("p.txt")).c_str());
  // Takes the callback out again, so lines added by later tests do not call countStep.
  SetStepProgress(nullptr);
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(pairs(builder), (V{"x=y", "last=one"}));
}

TEST(Include, LfOnlyFileIsOneLine) {
  TempDir dir;
  writeFile(dir.file("lf.txt"), "a 1\nb 2\nc 3\n");
  swlkt8_ builder;
  // Lines end at CR LF, so without any CR the whole file is a single line. LF still parts columns,
  // which leaves "a" and "1" as the first two and the rest without effect.
  EXPECT_EQ(builder.addfile(dir.file("lf.txt").c_str()), 1);
  EXPECT_EQ(pairs(builder), (V{"a=1"}));
}

TEST(Include, CyclesAddEachFileOnce) {
  TempDir dir;
  writeFile(dir.file("self.txt"), "s 1\r\n #include " + dir.file("self.txt") + "\r\ns 2\r\n");
  writeFile(dir.file("a.txt"), "a 1\r\n #include " + dir.file("b.txt") + "\r\n");
  writeFile(dir.file("b.txt"), "b 1\r\n #include " + dir.file("a.txt") + "\r\n");
  swlkt8_ builder;
  std::vector<Heard> heard;
  builder.listen(hear, &heard);
  EXPECT_EQ(builder.addfile(dir.file("self.txt").c_str()), 2);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].reason, ZdReason::kIncludeCycle);
  EXPECT_EQ(heard[0].file, dir.file("self.txt"));
  EXPECT_EQ(heard[0].line, 2);
  builder.reset(0);
  builder.addline(("#include " + dir.file("a.txt")).c_str());
  builder.addline(("#include " + dir.file("a.txt")).c_str());  // read again: not nested
  // In each round b.txt's include of a.txt is refused because a.txt is still being read, which
  // gives a=1 and b=1 once per round.
  EXPECT_EQ(pairs(builder), (V{"a=1", "b=1", "a=1", "b=1"}));
}

TEST(Include, AtMost32NestedLevels) {
  TempDir dir;
  // More than the limit of 32, so the chain is cut by the depth and not by running out of files.
  const int files = 40;
  for (int i = 1; i <= files; ++i) {
    std::string text = "k" + std::to_string(i) + " v\r\n";
    if (i < files) text += " #include " + dir.file("n" + std::to_string(i + 1)) + "\r\n";
    writeFile(dir.file("n" + std::to_string(i)), text);
  }
  swlkt8_ builder;
  std::vector<Heard> heard;
  builder.listen(hear, &heard);
  builder.addline(("#include " + dir.file("n1")).c_str());
  // n1 to n32 are read and give one entry each. The include line in n32 would open a 33rd level,
  // so the single note names n32, the file holding that line, and not n33.
  EXPECT_EQ(builder.count(), 32);
  EXPECT_STREQ(builder.at(31).key(), "k32");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].reason, ZdReason::kIncludeTooDeep);
  EXPECT_EQ(heard[0].file, dir.file("n32"));
}

TEST(Include, FifoNeverBlocks) {
  TempDir dir;
  // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer
  // without end, and the test would hang instead of failing.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  swlkt8_ builder;
  EXPECT_EQ(builder.addfile(dir.file("fifo").c_str()), 0);
  builder.addline(("#include " + dir.file("fifo")).c_str());
  EXPECT_EQ(builder.count(), 0);
}

TEST(Include, NotesNameTheIncludedFileAndLine) {
  TempDir dir;
  writeFile(dir.file("n.txt"), "ok 1\r\n\r\n// c\r\nsingle\r\n#skip me\r\nk //x\r\n" +
                                   std::string(33, 'k') + " v\r\n\r\n");
  swlkt8_ builder;
  std::vector<Heard> heard;
  builder.listen(hear, &heard);
  builder.addline(("#include " + dir.file("n.txt")).c_str());
  builder.addline(("#include " + dir.file("none.txt")).c_str());
  const std::string n = dir.file("n.txt");
  ASSERT_EQ(heard.size(), 8u);
  static const struct {
    int line;
    ZdReason reason;
  } expected[] = {{2, ZdReason::kReaderSkipped},
                  {3, ZdReason::kReaderSkipped},
                  {4, ZdReason::kOneColumn},
                  {5, ZdReason::kHashSkipped},
                  {6, ZdReason::kCommentSecondSlashes},
                  {7, ZdReason::kKeyTooLong},
                  {8, ZdReason::kReaderSkipped}};
  // Stops before the last note, which has no place in the table and is checked separately below.
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heard[i].file, n);
    EXPECT_EQ(heard[i].line, expected[i].line);
    EXPECT_EQ(heard[i].reason, expected[i].reason);
  }
  EXPECT_EQ(heard[7].file, "");  // the include line itself came from ZdAddLine
  EXPECT_EQ(heard[7].reason, ZdReason::kIncludeMissing);
}

// Files an include line may name that must neither hang the build nor add
// anything; the lines around them still count.
TEST(Include, HostileTargetsAddNothingAndNeverBlock) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  static const struct {
    const char* name;
    std::string target;
    std::vector<ZdReason> allowed;  // what the note may say (some depend on the host)
  } cases[] = {
      {"procfs file that never ends",
       "/proc/self/pagemap",
       {ZdReason::kIncludePseudoFile, ZdReason::kIncludeMissing}},
      {"procfs file", "/proc/self/status", {ZdReason::kIncludePseudoFile}},
      {"procfs file that blocks (root only)",
       "/proc/kmsg",
       {ZdReason::kIncludePseudoFile, ZdReason::kIncludeMissing}},
      {"sysfs file",
       "/sys/kernel/mm/transparent_hugepage/enabled",
       {ZdReason::kIncludePseudoFile, ZdReason::kIncludeMissing}},
      {"character device", "/dev/zero", {ZdReason::kIncludeMissing}},
      {"endless character device", "/dev/urandom", {ZdReason::kIncludeMissing}},
      {"FIFO", dir.file("fifo"), {ZdReason::kIncludeMissing}},
      {"directory", dir.path(), {ZdReason::kIncludeMissing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target stands between two ordinary lines, so the test also shows that the rest of the
    // pack is still read after the refusal.
    writeFile(dir.file("pack.txt"), "a 1\r\n #include <" + c.target + ">\r\nb 2\r\n");
    swlkt8_ builder;
    std::vector<Heard> heard;
    builder.listen(hear, &heard);
    builder.addline("top 0");
    builder.addline(("#include " + dir.file("pack.txt")).c_str());
    builder.addline("end 9");
    // The same four entries are expected for every target: nothing from it may get in, and the
    // lines of both the pack and the caller keep their order.
    EXPECT_EQ(pairs(builder), (V{"top=0", "a=1", "b=2", "end=9"}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), heard[0].reason), c.allowed.end())
        << static_cast<int>(heard[0].reason);
    EXPECT_EQ(heard[0].file, dir.file("pack.txt"));
    EXPECT_EQ(heard[0].line, 2);
  }
}

// Thirty-one files, each including the next twice, would be read 2^31
// times within the depth limit; the build stops opening files at its cap.
TEST(Include, OpeningsAreCappedPerBuild) {
  TempDir dir;
  // One below the depth limit of 32, so that limit is never reached and the cap on openings alone
  // ends the reading.
  const int files = 31;
  for (int i = 1; i <= files; ++i) {
    std::string text = "k" + std::to_string(i) + " v\r\n";
    if (i < files) {
      const std::string next = " #include " + dir.file("c" + std::to_string(i + 1)) + "\r\n";
      text += next + next;
    }
    writeFile(dir.file("c" + std::to_string(i)), text);
  }
  swlkt8_ builder;
  std::vector<Heard> heard;
  builder.listen(hear, &heard);
  // Reading goes depth first: c1 to c31 are opened one inside the other, then the second include
  // of c30 opens c31 again, and so on until the allowance is spent.
  builder.addline(("#include " + dir.file("c1")).c_str());
  // A line given directly is still taken after the cap; it is the extra entry in the count below.
  builder.addline("after 1");
  EXPECT_EQ(builder.count(), kMaxIncludeOpenings + 1);  // one entry per file opened
  EXPECT_STREQ(builder.at(builder.count() - 1).key(), "after");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0].reason, ZdReason::kIncludeCapFiles);
  for (const Heard& h : heard) EXPECT_EQ(h.reason, ZdReason::kIncludeCapFiles);
  // At most one chain of 31 files is open when the cap is met, and each has at most two include
  // lines left to refuse, so there are at most 62 notes. Without this bound the refusals
  // themselves could multiply like the openings.
  EXPECT_LE(heard.size(), 2u * files);  // only the include lines still met

  builder.reset(0);  // a new build has its allowance again
  heard.clear();
  // Starting at c30 keeps this small: its own entry, then c31 twice.
  builder.addline(("#include " + dir.file("c30")).c_str());
  EXPECT_EQ(pairs(builder), (V{"k30=v", "k31=v", "k31=v"}));
  EXPECT_TRUE(heard.empty());
}

// The bytes read through include lines, at the cap's boundary (a small cap
// stands for the 1 GiB one).
TEST(Include, BytesAreCappedPerBuild) {
  TempDir dir;
  // Each line takes 5 bytes with its CR LF, so the caps in the table can be turned into lines.
  writeFile(dir.file("six.txt"), "a 1\r\nb 2\r\nc 3\r\nd 4\r\ne 5\r\nf 6\r\n");  // 30 bytes
  writeFile(dir.file("outer.txt"), "o 1\r\n #include " + dir.file("six.txt") + "\r\no 2\r\n");
  // The file contains the temporary directory's path, so its size is measured and not written down
  // as a number.
  const std::string outerBytes = std::to_string(readFile(dir.file("outer.txt")).size());
  static const struct {
    const char* name;
    // The first include uses 30 bytes and the second gets the rest. A cap of 50 leaves 20, four
    // whole lines. A cap of 59 leaves 29, so the last line lacks its final byte and is dropped,
    // not added in part.
    unsigned long long cap;
    std::string then;  // what the second include added
    bool capped;
  } cases[] = {
      {"both files whole", 60, "abcdef", false},
      {"cut in the last line of the second", 59, "abcde", true},
      {"cut at a line end", 50, "abcd", true},
      {"used up by the first", 30, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    swlkt8_ builder;
    builder.limitincludes(100, c.cap);
    std::vector<Heard> heard;
    builder.listen(hear, &heard);
    builder.addline(("#include " + dir.file("six.txt")).c_str());
    builder.addline(("#include " + dir.file("six.txt")).c_str());
    builder.addline("k v");
    std::string keys;
    // Passes over the six entries of the first include and the closing "k v", which leaves just
    // what the second include added.
    for (int i = 6; i < builder.count() - 1; ++i) keys += builder.at(i).key();
    EXPECT_EQ(builder.count(), 6 + static_cast<int>(c.then.size()) + 1);
    EXPECT_EQ(keys, c.then);
    EXPECT_EQ(!heard.empty(), c.capped);
    for (const Heard& h : heard) EXPECT_EQ(h.reason, ZdReason::kIncludeCapBytes);
    if (c.cap == 60) {
      // Using the cap up exactly raises no note, as the table shows. The note comes with the first
      // byte wanted beyond it.
      builder.addline(("#include " + dir.file("six.txt")).c_str());  // the 61st byte
      EXPECT_EQ(builder.count(), 6 + 6 + 1);
      EXPECT_EQ(reasons(heard), (std::vector<ZdReason>{ZdReason::kIncludeCapBytes}));
    }
  }
  // Reading stops in the files around the one that met the cap too (the
  // outer file is read whole by its first fill).
  swlkt8_ builder;
  // The outer file's own bytes count too. The 15 left over are three lines of six.txt, so a, b and
  // c get in.
  builder.limitincludes(100, std::stoull(outerBytes) + 15);
  builder.addline(("#include " + dir.file("outer.txt")).c_str());
  EXPECT_EQ(pairs(builder), (V{"o=1", "a=1", "b=2", "c=3"}));  // and not o=2
}

// What an included file's lines lose, and --explain should say.
TEST(Include, NotesForLinesThatLoseBytes) {
  TempDir dir;
  static const struct {
    const char* name;
    // Rows with a NUL give std::string the length as well, since a plain literal would end at the
    // NUL. Thus "ab", NUL, " cd" and CR LF are 8 bytes, and "k v" with CR LF makes 13.
    std::string text;
    V entries;
    // All the notes in the order raised. One line can raise two: cut at its NUL, "ab" is left with
    // one column and is reported for that as well.
    std::vector<ZdReason> heard;
    std::string detail;  // of the last note
  } cases[] = {
      {"LF-only lines run into column 3",
       "a 1\nb 2\nc 3\n",
       {"a=1"},
       {ZdReason::kLfInColumn3},
       "2 such lines"},
      {"a one-column line takes the next one's key",
       "single\nb 2\n",
       {"single=b"},
       {ZdReason::kLfInColumn3},
       "1 such line"},
      {"LF between the columns only", "a\n1\n", {"a=1"}, {}, ""},
      {"LF lines behind a comment",
       "// c\nb 2\nc 3\n",
       {},
       {ZdReason::kReaderSkipped, ZdReason::kLfInSkipped, ZdReason::kIncludeAddsNothing},
       "f.txt"},
      {"LF lines behind a # line",
       "#x\nb 2\r\nk v\r\n",
       {"k=v"},
       {ZdReason::kHashSkipped, ZdReason::kLfInSkipped},
       "1 such line"},
      {"NUL cuts a line",
       std::string("ab\0 cd\r\nk v\r\n", 13),
       {"k=v"},
       {ZdReason::kNulCut, ZdReason::kOneColumn},
       ""},
      {"NUL first empties a line",
       std::string("\0k v\r\nk v\r\n", 11),
       {"k=v"},
       {ZdReason::kNulCut, ZdReason::kReaderSkipped},
       ""},
      {"comments only",
       "// a\r\n//b\r\n",
       {},
       {ZdReason::kReaderSkipped, ZdReason::kReaderSkipped, ZdReason::kIncludeAddsNothing},
       "f.txt"},
      {"empty file", "", {}, {ZdReason::kIncludeAddsNothing}, "f.txt"},
      {"an option is something", "  #include id=abcd\r\n", {}, {ZdReason::kIdOption}, "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("f.txt"), c.text);
    swlkt8_ builder;
    std::vector<Heard> heard;
    builder.listen(hear, &heard);
    // The file is handed to addfile directly, and a file that yields neither an entry nor an
    // option is still reported as adding nothing.
    builder.addfile(dir.file("f.txt").c_str());
    EXPECT_EQ(pairs(builder), c.entries);
    EXPECT_EQ(reasons(heard), c.heard);
    if (!heard.empty() && !c.detail.empty()) {
      // Looks for a part of the text only, so whatever else the detail says around it does not
      // matter.
      EXPECT_NE(heard.back().detail.find(c.detail), std::string::npos) << heard.back().detail;
    }
  }
}
