// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/zddump.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"
#include "tests/tools/toolrun.h"
#include "tools/options.h"
#include "tools/zdlookup.h"

namespace {

// Builds small .zd dictionaries byte by byte, low byte of each word first, and checks what zddump
// prints, reports and returns for them. A table of broken files goes through the entry points of
// zddump and zdlookup, which must agree on each one, and a well-formed file is compared with its
// exact printout. The last two tests start the built program instead, since exit status and peak
// memory belong to a process of its own.
std::string le32(unsigned v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// A .zd file with the given area; count and size words can be made wrong.
std::string zdFile(const std::string& area, unsigned count, int headerArea = -1,
                   int wordArea = -1) {
  // A negative argument stands for the true size of the area, so 0 remains usable as a false
  // claim. The two words are set apart from each other because a reader can compare them.
  const unsigned h = headerArea < 0 ? area.size() : static_cast<unsigned>(headerArea);
  const unsigned w = wordArea < 0 ? area.size() : static_cast<unsigned>(wordArea);
  // The header is 32 bytes long, with count at offset 12, h at 16 and w at 28. Entries therefore
  // start at offset 32: the area "\x01k\x01v" fills 32 to 35, and whatever follows it is reported
  // at 36. NUL bytes go in through constructors that take a length, because a plain literal would
  // end at the first one.
  return le32(24) + "dqs" + std::string(1, '\0') + std::string("\x02\0\x01\0", 4) + le32(count) +
         le32(h) + le32(1) + le32(0) + le32(w) + area;
}

}  // namespace

TEST(Zddump, RejectsMalformedFiles) {
  // Each row breaks one rule and leaves the earlier ones intact, so that the expected message is
  // the one reached. The row over 94 has a key of 32 and an output of 64, both within their own
  // limits, but 96 together.
  static const struct {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty file", "", "at offset 0"},
      {"wrong header size", le32(20) + std::string(28, '\0'), "header size word is 20"},
      {"truncated header", le32(24) + "dqs", "header truncated at offset 7"},
      {"size words disagree", zdFile("\x01k\x01v", 1, 4, 5), "size words disagree"},
      {"truncated area", zdFile("\x01k\x01v", 1).substr(0, 34), "file ends before its entry area"},
      {"key length 0", zdFile(std::string("\0\x01v", 3), 1),
       "key length 0 out of 1..32 at offset 32"},
      {"key length 33", zdFile("\x21" + std::string(33, 'k') + "\x01v", 1), "key length 33"},
      {"output length 65", zdFile("\x01k\x41" + std::string(65, 'o'), 1),
       "output length 65 out of 1..64 at offset 34"},
      {"key and output over 94",
       zdFile("\x20" + std::string(32, 'k') + "\x40" + std::string(64, 'o'), 1), "over 94"},
      {"entry runs past the area", zdFile("\x01k\x05v", 1), "entry 0 truncated at offset 32"},
      {"count larger than the area holds", zdFile("\x01k\x01v", 2),
       "entry 1 truncated at offset 36"},
      {"bytes after the last entry", zdFile("\x01k\x01vxx", 1),
       "bytes after the last entry inside the entry area at offset 36"},
      {"bytes after the area", zdFile("\x01k\x01v", 1) + "x",
       "bytes after the entry area at offset 36"},
      {"a NUL in a key", zdFile(std::string("\x02k\0\x01v", 5), 1),
       "key of entry 0 holds a NUL byte"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("bad.zd"), c.bytes);
    const ToolRun r = runTool(runZddump, {dir.file("bad.zd")});
    EXPECT_EQ(r.status, kExitBadDictionary);
    EXPECT_EQ(r.out, "");
    // The offsets and numbers in the message are checked as a part of standard error, so the path
    // in front of them is free to vary.
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
    // zdlookup says the same of the same file, behind its own name.
    const ToolRun lookup = runTool(runZdlookup, {dir.file("bad.zd"), "k"});
    EXPECT_EQ(lookup.status, r.status);
    // Cutting the six letters of "zddump" leaves the rest of the message, path included, which has
    // to match byte for byte.
    EXPECT_EQ(lookup.err, "zdlookup" + r.err.substr(std::string("zddump").size()));
  }
}

TEST(Zddump, PrintsHeaderAndEntries) {
  TempDir dir;
  // The area is 5 bytes: two lengths, the key "k" and a two-byte output. That output must be
  // printed as the raw bytes A7 41, not converted.
  writeFile(dir.file("ok.zd"), zdFile("\x01k\x02\xa7\x41", 1));
  const ToolRun r = runTool(runZddump, {dir.file("ok.zd")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "magic: dqs\\x00\nentries: 1\narea: 5\nk\t\xa7\x41\n");
  EXPECT_EQ(runTool(runZddump, {dir.file("missing.zd")}).status, kExitBadDictionary);
  EXPECT_EQ(runTool(runZddump, {}).status, kExitUsage);
  const ToolRun bogus = runTool(runZddump, {"--bogus", dir.file("ok.zd")});
  EXPECT_EQ(bogus.status, kExitUsage);
  EXPECT_EQ(bogus.err.substr(0, bogus.err.find('\n')), "zddump: unknown option '--bogus'");
  const ToolRun help = runTool(runZddump, {"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_NE(help.out.find("Exit status: 0 printed, 2 bad arguments, 3 "), std::string::npos);
}

// The program hands the entry point's status to the shell unchanged.
TEST(Zddump, ExitStatusOfTheProgram) {
  TempDir dir;
  writeFile(dir.file("ok.zd"), zdFile("\x01k\x01v", 1));
  EXPECT_EQ(runProgram(ZDDUMP_PATH, {dir.file("ok.zd")}).status, 0);
  EXPECT_EQ(runProgram(ZDDUMP_PATH, {dir.file("missing.zd")}).status, kExitBadDictionary);
  EXPECT_EQ(runProgram(ZDDUMP_PATH, {}).status, kExitUsage);
}

// A stream's header may claim an entry area of up to 2 GiB that never
// comes: what is read is kept as it arrives, never the claim set aside first.
TEST(Zddump, AStreamThatClaimsAHugeAreaCostsWhatItHolds) {
  RunOptions options;
  // Both size words make the same claim, so the file passes the check that they agree and fails
  // only when the input ends after 4 bytes of area.
  options.input = zdFile("\x01k\x01v", 1, 0x7ffffff0, 0x7ffffff0);
  const RunResult r = runProgram(ZDDUMP_PATH, {"-"}, options);
  EXPECT_EQ(r.status, kExitBadDictionary);
  EXPECT_NE(r.err.find("file ends before its entry area does (4 of"), std::string::npos) << r.err;
  // The limit is 200 MiB against a claim of nearly 2048 MiB, so filling a buffer of the claimed
  // size would go far past it.
  EXPECT_LT(r.maxRssKilobytes, 200 * 1024);
}
