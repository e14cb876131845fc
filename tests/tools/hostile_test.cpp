// SPDX-License-Identifier: LGPL-2.1-or-later
// zdbuild and zddump on hostile input, called in-process where a process of
// their own does not matter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/swlkt8.h"
#include "tests/support/tempdir.h"
#include "tests/tools/toolrun.h"
#include "tools/options.h"
#include "tools/zdbuild.h"
#include "tools/zddump.h"

namespace {

// Relative paths in args are resolved against this process's current directory, so tests that use
// them change it first.
ToolRun zdbuildHere(const std::vector<std::string>& args, const std::string& input = "") {
  return runTool(runZdbuild, args, input);
}

// The current directory as it was, whatever a test does to it.
struct KeepDirectory {
  // Taken when the object is made, so it must be declared before the directory changes. Declared
  // behind the TempDir, it is destroyed first, and the process has left that directory by the time
  // the TempDir goes.
  std::filesystem::path was = std::filesystem::current_path();
  ~KeepDirectory() { std::filesystem::current_path(was); }
};

// Lowest byte first: 24 becomes 18 00 00 00 in hex. The list of characters keeps the zero bytes,
// which a C string would lose.
std::string le32(unsigned v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
// The parts add up to 32 bytes: 4, then 8, then five words of 4. An area of 4 bytes therefore ends
// at offset 36, the offset seen in the expected messages. The area size is written twice, and
// zddump wants both words to agree.
std::string zdHeader(unsigned count, unsigned area) {
  return le32(24) + std::string("dqs\0\x02\0\x01\0", 8) + le32(count) + le32(area) + le32(1) +
         le32(0) + le32(area);
}

}  // namespace

// Inputs that once crashed, hung or ate the memory. Each must end with the
// error shown and leave the old dictionary as it was.
TEST(ZdbuildHostile, EndsWithAClearErrorAndKeepsTheDictionary) {
  TempDir dir;
  static const std::string kOld = "old dictionary";
  writeFile(dir.file("good.txt"), "k v\r\n");
  // In the first two cases a good file comes before the bad one, so the build has already taken an
  // entry when it fails.
  static const struct {
    const char* name;
    std::vector<std::string> inputs;
    int status;
    std::string error;  // a part of standard error
  } cases[] = {
      {"endless stream without line ends",
       {"good.txt", "/dev/zero"},
       1,
       "zdbuild: error: /dev/zero: line 1 is longer than 256 MiB\n"},
      {"a directory", {"good.txt", "."}, 1, "zdbuild: error: .: Is a directory\n"},
      {"a missing file", {"missing.txt"}, 1, "zdbuild: error: missing.txt: No such file"},
  };
  KeepDirectory keep;
  std::filesystem::current_path(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that one case's damage cannot show up in the next.
    writeFile(dir.file("old.zd"), kOld);
    // The unusual mode reveals a dictionary that was replaced by a new file with the same bytes.
    chmod(dir.file("old.zd").c_str(), 0640);
    std::vector<std::string> args{"--output=old.zd"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const ToolRun r = zdbuildHere(args);
    EXPECT_EQ(r.status, c.status);
    // A part is enough, since the wording behind "No such file" is the system's.
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(dir.file("old.zd")), kOld);
    struct stat st;
    ASSERT_EQ(stat(dir.file("old.zd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}

// A table of short lines larger than a build may hold, given whole or
// through includes: the build stops holding it (the memory stays bounded),
// says so and writes nothing.
TEST(ZdbuildHostile, ATableLargerThanABuildMayHoldIsRefused) {
  TempDir dir;
  std::string lines;
  for (int i = 100000; i < 200000; ++i) lines += "k" + std::to_string(i) + " v\r\n";
  writeFile(dir.file("short.txt"), lines);
  writeFile(dir.file("includes.txt"), "a 1\r\n#include <short.txt>\r\n#include <short.txt>\r\n");
  static const struct {
    const char* name;
    const char* input;
    int unstored;
  } cases[] = {
      {"the lines themselves", "short.txt", 100000 - 20000},
      {"through includes", "includes.txt", 200000 - 19999},
  };
  KeepDirectory keep;
  std::filesystem::current_path(dir.path());
  // Room for 20,000 entries with blocks of 10 bytes (key, NUL, output, NUL).
  ZdLimitTable(20000 * static_cast<long long>(sizeof(wlkt1_) + 10));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("old.zd"), "old dictionary");
    const ToolRun r = zdbuildHere({"--output=old.zd", c.input});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "zdbuild: error: the table is larger than one build may hold (2 GiB of "
              "entries): " +
                  std::to_string(c.unstored) +
                  " entries could not be stored; no dictionary written\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(dir.file("old.zd")), "old dictionary");
  }
  ZdLimitTable(kMaxTableBytes);
  const ToolRun r = zdbuildHere({"--output=new.zd", "includes.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "200001 entries written to new.zd\n");
}

// Include lines that would hang or multiply the work: the build ends, keeps
// the lines around them and says why they added nothing.
TEST(ZdbuildHostile, IncludesThatWouldHangOrExplode) {
  TempDir dir;
  const int files = 31;
  for (int i = 1; i <= files; ++i) {
    std::string text = "k" + std::to_string(i) + " v\r\n";
    if (i < files)
      text += " #include c" + std::to_string(i + 1) + "\r\n #include c" + std::to_string(i + 1) +
              "\r\n";
    writeFile(dir.file("c" + std::to_string(i)), text);
  }
  // /proc/kmsg opens for root alone (CAP_SYSLOG); anyone else is refused at
  // the open, before zdbuild could see where the file lies.
  const int kmsg = open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (kmsg >= 0) close(kmsg);
  const std::string kmsgExplained =
      kmsg >= 0 ? "t.txt:2: include target is on a kernel file system such as /proc, not read: "
                  "/proc/kmsg\n"
                : "t.txt:2: include target missing or not a readable file: /proc/kmsg\n";
  const struct {
    const char* name;
    std::string include;
    std::string quiet;      // standard error without --explain
    std::string explained;  // a part of it with --explain
    int entries;
  } cases[] = {
      {"a file that blocks a read", "/proc/kmsg", "", kmsgExplained, 2},
      {"a file that never ends", "/proc/self/pagemap", "",
       "t.txt:2: include target is on a kernel file system such as /proc, not read: "
       "/proc/self/pagemap\n",
       2},
      {"2^31 reads", "c1",
       "zdbuild: warning: c29:3: include limit reached: 10000 includes tried in this build, the "
       "include "
       "adds nothing: c30\n",
       "c29:3: include limit reached: 10000 includes tried", 2 + kMaxIncludeOpenings},
  };
  KeepDirectory keep;
  std::filesystem::current_path(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("t.txt"), "a 1\r\n#include <" + c.include + ">\r\nb 2\r\n");
    ToolRun r = zdbuildHere({"--output=o.zd", "t.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(c.entries) + " entries written to o.zd\n");
    EXPECT_EQ(r.err, c.quiet);
    r = zdbuildHere({"--explain", "--output=o.zd", "t.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(c.explained), std::string::npos) << r.err;
  }
}

TEST(ZdbuildHostile, BadOptionsAreNamed) {
  // A value given as an argument of its own is offered back joined with '='. Where the next
  // argument is itself an option, or there is none, the message makes no suggestion.
  static const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus", "--output=o.zd", "in.txt"}, "zdbuild: unknown option '--bogus'\n"},
      {{"-x", "in.txt"}, "zdbuild: unknown option '-x'\n"},
      {{"--explain=yes", "--output=o.zd", "in.txt"}, "zdbuild: unknown option '--explain=yes'\n"},
      {{"--output", "x.zd", "in.txt"},
       "zdbuild: option '--output' needs a value behind '=': did you mean --output=x.zd?\n"},
      {{"--order", "py", "--output=o.zd", "in.txt"},
       "zdbuild: option '--order' needs a value behind '=': did you mean --order=py?\n"},
      {{"in.txt", "--output"}, "zdbuild: option '--output' needs a value behind '='\n"},
      {{"--slot", "--explain"}, "zdbuild: option '--slot' needs a value behind '='\n"},
      {{"--order=xx", "--output=o.zd", "in.txt"},
       "zdbuild: unknown order 'xx' (qs, py, ib, 1, 2 or 3)\n"},
      {{"--slot=31"}, "zdbuild: --slot needs a number from 1 to 30, not '31'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ToolRun r = zdbuildHere(c.args);
    EXPECT_EQ(r.status, 2);
    // The usage text behind the message is cut off. Without one, find gives npos and the whole of
    // standard error is compared.
    EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.message);
  }
}

TEST(ZdbuildHostile, ExplainSaysWhatLinesLost) {
  TempDir dir;
  // Lines of an included file end at CR, so this file is a single line to the build: "a 1" becomes
  // an entry and the other two lines are lost in its third column.
  writeFile(dir.file("lf.txt"), "a 1\nb 2\nc 3\n");
  writeFile(dir.file("comments.txt"), "// only a comment\r\n");
  writeFile(dir.file("t.txt"), std::string("k\0ey v\r\n", 8) +
                                   "#include lf.txt\r\n"
                                   "#include comments.txt\r\n"
                                   "ok 1\r\n");
  KeepDirectory keep;
  std::filesystem::current_path(dir.path());
  const ToolRun r = zdbuildHere({"--explain", "--output=o.zd", "t.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "t.txt:1: line cut short by a NUL byte, the rest of it is dropped\n"
            "t.txt:1: only one column\n"
            "lf.txt:1: lines ending in LF alone ran into this line's column 3 and add nothing "
            "(lines of an included file end at CR): 2 such lines\n"
            "comments.txt:1: empty line or // comment in an included file\n"
            "t.txt:3: included file adds nothing: comments.txt\n");
  // The entries are "a 1" from lf.txt and "ok 1".
  EXPECT_EQ(r.out, "2 entries written to o.zd\n");
}

// A slot's relative include paths are read from the install directory,
// wherever zdbuild was started, and the current directory is given back.
TEST(ZdbuildHostile, SlotIncludesFromTheInstallDirectory) {
  TempDir dir;
  const std::string qisong = dir.qisong();
  writeFile(qisong + "/lkt-qs2.txt", "a 1\r\n#include <more.txt>\r\n");
  writeFile(qisong + "/more.txt", "installed 1\r\n");
  std::filesystem::create_directory(dir.file("elsewhere"));
  // The same name exists in both directories with different keys, so the dictionary itself shows
  // which of them was read.
  writeFile(dir.file("elsewhere/more.txt"), "elsewhere 1\r\n");
  KeepDirectory keep;
  std::filesystem::current_path(dir.file("elsewhere"));
  ToolRun r = zdbuildHere({"--slot=2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 entries written to C:\\qisong\\lkt-qs2.zd\n");
  // Past the 32 header bytes each text has its length in front, as \x09 for the nine letters of
  // "installed". The literals are split because a hex escape would otherwise swallow a following
  // "a".
  EXPECT_EQ(readFile(qisong + "/lkt-qs2.zd").substr(32),
            "\x01"
            "a\x01"
            "1\x09installed\x01"
            "1");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.file("elsewhere")));

  // With the install directory gone, the error has to name the directory and not a table in it.
  std::filesystem::remove_all(qisong);
  r = zdbuildHere({"--slot=2"});
  EXPECT_EQ(r.status, 1);
  // rfind from position 0 finds the text at the very start or not at all.
  EXPECT_EQ(r.err.rfind("zdbuild: error: C:\\qisong: ", 0), 0u) << r.err;
}

// zddump decides from the header how much there is to read: a file or a
// stream longer than its header says is refused without reading it all.
TEST(ZddumpHostile, HeaderFirst) {
  TempDir dir;
  // In the first case 36 good bytes and 2^20 more give the 1048612 of the message. The size
  // 0x80000000 is negative when read as a signed 32-bit number.
  static const struct {
    const char* name;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"a long file after a short header",
       zdHeader(1, 4) + "\x01k\x01v" + std::string(1 << 20, 'x'),
       "bytes after the entry area at offset 36 (the file has 1048612 bytes, its header says 36)"},
      {"a header that claims 2 GiB", zdHeader(1, 0x7fffffff) + "\x01k\x01v",
       "file ends before its entry area does (4 of 2147483647 bytes) at offset 36"},
      {"a bad header on a large file", le32(25) + std::string(1 << 20, '\0'),
       "header size word is 25, not 24 at offset 0"},
      {"negative area", zdHeader(0, 0x80000000), "entry count or area size negative at offset 12"},
      {"size words disagree",
       le32(24) + std::string("dqs\0\x02\0\x01\0", 8) + le32(1) + le32(4) + le32(1) + le32(0) +
           le32(5) + "\x01k\x01v",
       "size words disagree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("bad.zd"), c.bytes);
    const ToolRun r = runToolOn(runZddump, {dir.file("bad.zd")}, stdin);
    EXPECT_EQ(r.status, kExitBadDictionary);
    // No part of a dictionary may have been printed before the fault was found.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
  }

  // An endless stream behind a header: read as far as the header says, and
  // one byte more.
  writeFile(dir.file("header.bin"), zdHeader(1, 4) + "\x01k\x01v");
  // cat sends the 36 good bytes and then zeros without end, so a reader that waited for the end of
  // its input would never return.
  std::FILE* endless = popen(("cat '" + dir.file("header.bin") + "' /dev/zero").c_str(), "r");
  ASSERT_NE(endless, nullptr);
  const ToolRun r = runToolOn(runZddump, {"-"}, endless);
  // Closing the pipe is what ends cat, whose next write then fails; pclose waits for it.
  pclose(endless);
  EXPECT_EQ(r.status, kExitBadDictionary);
  EXPECT_NE(r.err.find("bytes after the entry area at offset 36"), std::string::npos) << r.err;

  writeFile(dir.file("ok.zd"), zdHeader(1, 4) + "\x01k\x01v");
  std::FILE* good = std::fopen(dir.file("ok.zd").c_str(), "rb");
  // The same 36 bytes with nothing behind them are accepted, so the refusal above is due to the
  // extra bytes. The stream stays the caller's and is closed here.
  EXPECT_EQ(runToolOn(runZddump, {"-"}, good).out, "magic: dqs\\x00\nentries: 1\narea: 4\nk\tv\n");
  std::fclose(good);
}
