// SPDX-License-Identifier: LGPL-2.1-or-later
// zdlookup through its entry point, in process.
#include "tools/zdlookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/lookup/zdbytes.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/tools/toolrun.h"

namespace {

// Runs zdlookup on small dictionaries and compares status, output and messages. One table covers
// the arguments for a single file, and the later tests fill a temporary install directory to see
// how --slots gathers answers from several dictionaries. The tests share kDictionary, whose keys
// carry tone digits and hyphens that the typed keys leave out. Output is expected in UTF-8 unless
// --big5 is given, though the dictionaries hold Big5.
ToolRun zdlookup(const std::vector<std::string>& args, const std::string& input = "") {
  return runTool(runZdlookup, args, input);
}

// The last output is broken on purpose: 20 is no Big5 trail byte, so A4 20 does not decode and the
// entry can only be explained, not offered.
const std::string kDictionary = zdOf({{"tai5-oan5", "\xa5\x78\xc6\x57"},
                                      {"tai5-oan5-lang5", "\xa5\x78\xc6\x57\xa4\x48"},
                                      {"tai5-gi2", "\xa5\x78\xbb\x79"},
                                      {"tai5-bun5", "\xa4\x20"}});

}  // namespace

TEST(Zdlookup, Arguments) {
  TempDir dir;
  writeFile(dir.file("t.zd"), kDictionary);
  // The bytes are those of t.zd, so a different answer can come only from the file name. Under
  // this name "taioan" finds nothing until --order=qs is given.
  writeFile(dir.file("lkt-ib1.zd"), kDictionary);
  // 40 bytes keep the whole 32-byte header but only 8 bytes of the entries, so the header is
  // accepted and the area is found too short.
  writeFile(dir.file("bad.zd"), kDictionary.substr(0, 40));
  const std::string t = dir.file("t.zd");
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;  // a part of standard error
  } cases[] = {
      {"match", {t, "taioan"}, 0, "tai5-oan5\t台灣\n", ""},
      {"nothing", {t, "taioa"}, 1, "", ""},
      {"completions after the matches",
       {"--prefix", t, "taioan"},
       0,
       "tai5-oan5\t台灣\ntai5-oan5-lang5\t台灣人\n",
       ""},
      {"raw bytes", {"--big5", t, "taigi"}, 0, "tai5-gi2\t\xa5\x78\xbb\x79\n", ""},
      {"the order from the name", {dir.file("lkt-ib1.zd"), "taioan"}, 1, "", ""},
      {"the order given", {"--order=ib", t, "taioan"}, 1, "", ""},
      {"the order given wins over the name",
       {"--order=qs", dir.file("lkt-ib1.zd"), "taioan"},
       0,
       "tai5-oan5\t台灣\n",
       ""},
      {"an undecodable output explained",
       {"--explain", t, "taibun"},
       1,
       "",
       "tai5-bun5: not offered: output byte 0 (A4) does not decode as Big5"},
      {"standard input", {"-", "taigi"}, 0, "tai5-gi2\t台語\n", ""},
      {"malformed",
       {dir.file("bad.zd"), "a"},
       3,
       "",
       "bad.zd: not a well-formed .zd dictionary: file ends before its entry area"},
      {"missing", {dir.file("none.zd"), "a"}, 3, "", "No such file"},
      {"a directory", {dir.path(), "a"}, 3, "", "a directory"},
      {"no key", {t}, 2, "", "expected a file and a key"},
      {"unknown option", {"--fast", t, "a"}, 2, "", "zdlookup: unknown option '--fast'\n"},
      {"a flag with a value", {"--prefix=1", t, "a"}, 2, "", "unknown option '--prefix=1'"},
      {"a value without =",
       {"--order", "py", t, "a"},
       2,
       "",
       "option '--order' needs a value behind '=': did you mean --order=py?"},
      {"unknown order", {"--order=zh", t, "a"}, 2, "", "unknown order 'zh'"},
      {"order with slots", {"--slots", "--order=qs", "a"}, 2, "", "does not go with --slots"},
      {"help", {"--help"}, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dictionary is also supplied as standard input in each case; the row that gives "-" as
    // its file depends on it.
    const ToolRun r = zdlookup(c.args, kDictionary);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (std::string(c.name) == "help")
      EXPECT_NE(r.out.find("Exit status: 0 something matched, 1 nothing did, 2 bad arguments, 3 "),
                std::string::npos);
    else
      EXPECT_EQ(r.out, c.out);
    // An empty c.err is found at position 0, so rows that leave it empty do not test standard
    // error. A failing row prints what was really there.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

TEST(Zdlookup, Slots) {
  TempDir dir;
  const std::string qisong = dir.qisong();
  writeFile(qisong + "/lkt-qs1.zd", kDictionary);
  // The key differs from those in lkt-qs1 and so does the output, so "taioan" matches in both
  // slots and neither answer hides the other.
  writeFile(qisong + "/lkt-py0.zd", zdOf({{"tai-oan", "\xae\x61"}}));
  ToolRun r = zdlookup({"--slots", "taioan"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The third column is the slot's file name without ".zd". The order of the lines is part of the
  // check: lkt-qs1 answers before lkt-py0.
  EXPECT_EQ(r.out, "tai5-oan5\t台灣\tlkt-qs1\ntai-oan\t家\tlkt-py0\n");
  EXPECT_EQ(r.err, "");

  // A malformed slot is named and the others still answer.
  writeFile(qisong + "/lkt-ib5.zd", "nonsense");
  r = zdlookup({"--slots", "taioan"});
  // A broken slot decides the status even though two matches were printed, so status 3 does not
  // mean that the output is empty.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "tai5-oan5\t台灣\tlkt-qs1\ntai-oan\t家\tlkt-py0\n");
  EXPECT_NE(r.err.find("lkt-ib5.zd: header size word"), std::string::npos) << r.err;

  // This entry has another key but the same output bytes as tai5-oan5 in lkt-qs1. The output is
  // offered once, from the earlier slot, and --explain names the entry that was dropped.
  writeFile(qisong + "/lkt-py9.zd", zdOf({{"tai5oan5", "\xa5\x78\xc6\x57"}}));
  r = zdlookup({"--slots", "--explain", "taioan"});
  EXPECT_EQ(r.out, "tai5-oan5\t台灣\tlkt-qs1\ntai-oan\t家\tlkt-py0\n");
  EXPECT_NE(r.err.find("zdlookup: lkt-py9: tai5oan5: not offered: output already offered"),
            std::string::npos)
      << r.err;
}

// A number typed is no key of digits left out: it finds only itself, and
// the keys that begin with it byte for byte.
TEST(Zdlookup, ANumberFindsOnlyItself) {
  TempDir dir;
  const std::string qisong = dir.qisong();
  writeFile(qisong + "/lkt-qs1.zd", kDictionary);
  // If digits were dropped from "2024" as they are from tones, nothing would remain, and an empty
  // prefix would fit the keys of kDictionary too.
  writeFile(qisong + "/lkt-py1.zd", zdOf({{"2024", "\xa4\x40"}, {"2024-1", "\xa4\x47"}}));
  writeFile(qisong + "/lkt-ib1.zd", zdOf({{"2day", "\xa4\xb5"}}));
  ToolRun r = zdlookup({"--slots", "--prefix", "2024"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2024\t一\tlkt-py1\n2024-1\t二\tlkt-py1\n");
  // "2" begins 2024, 2024-1 and 2day, which come from two slots, while "2024" above must leave
  // 2day out. The keys in lkt-qs1 contain digits but do not begin with one, so they stay out of
  // both.
  r = zdlookup({"--slots", "--prefix", "2"});
  EXPECT_EQ(r.out, "2024\t一\tlkt-py1\n2024-1\t二\tlkt-py1\n2day\t今\tlkt-ib1\n");
  // No key begins with 7, so the result is status 1 with no output, although every slot was
  // readable.
  r = zdlookup({"--slots", "--prefix", "7"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST(Zdlookup, NoInstallDirectory) {
  TempDir dir;
  // This run has to come before the pack variable is set below, because with a pack dictionary the
  // same arguments succeed.
  const ToolRun r = zdlookup({"--slots", "a"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("install directory"), std::string::npos) << r.err;
  // The pack's system dictionary answers for slot 10 without one, as in the
  // input method.
  const std::string pack = dir.path() + "/pack.zd";
  writeFile(pack, zdOf({{"a", "\xa4\x40"}}));
  ScopedEnv place("QISONG_PACK_DICTIONARY", pack);
  const ToolRun withPack = zdlookup({"--slots", "a"});
  EXPECT_EQ(withPack.status, 0) << withPack.err;
  // Slot 10 appears under the name lkt-qs0, not under the name of the pack file.
  EXPECT_EQ(withPack.out, "a\t一\tlkt-qs0\n");
  EXPECT_EQ(withPack.err, "");
}
