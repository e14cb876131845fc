// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/zdbuild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "tests/platform/damagedcopies.h"
#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"
#include "tests/tools/toolrun.h"
#include "tools/options.h"
#include "tools/zddump.h"

// Most cases call zdbuild in this process; a process of its own runs only
// where one matters: a file size limit, a FIFO, the exit status as the shell
// sees it, and --slot (which changes the current directory).
namespace {

// Checks the dictionary builder from its command line: the files it writes, its messages and its
// exit status. A typical case writes small tables into a temporary directory, builds them and
// compares the dictionary's bytes or the dump that zddump makes of it. Failure cases also check
// that an existing output file keeps its content. The first two helpers call the tools in this
// process and the third starts the real program with limits or a directory of its own.
ToolRun zdbuild(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& directory = "") {
  return runTool(runZdbuild, args, input, directory);
}
ToolRun zddump(const std::string& file) { return runTool(runZddump, {file}); }

RunResult zdbuildProcess(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return runProgram(ZDBUILD_PATH, args, options);
}

}  // namespace

TEST(Zdbuild, RoundTripThroughZddump) {
  TempDir dir;
  writeFile(dir.file("more.txt"), "ka \xa5\x5b\r\n// a comment\r\n");
  writeFile(dir.file("t.txt"),
            "// my phrases\r\n"
            "tai5-oan5 \xa5\x78\xc6\x57\r\n"
            "kha \xb8\x7d\r\n"
            "#include <more.txt>\r\n"
            "cha X\r\n"
            "ca Y\n"
            "hu-jik Z\r"
            "single\r\n");
  // Building inside the temporary directory lets the arguments and the messages use bare file
  // names.
  const ToolRun built = zdbuild({"--output=t.zd", "t.txt"}, "", dir.path());
  ASSERT_EQ(built.status, 0) << built.err;
  // Five entries stand in t.txt itself, with CR LF, LF or CR behind them, and ka comes from the
  // include. The comments and the one-column line "single" add nothing.
  EXPECT_EQ(built.out, "6 entries written to t.zd\n");
  const ToolRun dumped = zddump(dir.file("t.zd"));
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  // An entry is a length byte, the key, a length byte and the output, so cha X takes 1 + 3 + 1 + 1
  // = 6 bytes. In the order shown the entries take 6 + 5 + 9 + 6 + 7 + 15 = 48. The default order
  // puts cha before ca.
  EXPECT_EQ(dumped.out,
            "magic: dqs\\x00\nentries: 6\narea: 48\n"
            "cha\tX\nca\tY\nhu-jik\tZ\nka\t\xa5\x5b\nkha\t\xb8\x7d\ntai5-oan5\t\xa5\x78\xc6\x57\n");
}

TEST(Zdbuild, OrdersIdsAndStandardInput) {
  TempDir dir;
  static const struct {
    const char* order;
    // The input has cha before ca. The qs order keeps it so and the other two turn it round, so
    // the first key tells which order was used.
    const char* firstKey;
    std::string magic;
  } cases[] = {
      {"--order=qs", "cha", std::string("dqs\0", 4)}, {"--order=1", "cha", std::string("dqs\0", 4)},
      {"--order=py", "ca", std::string("dpy\0", 4)},  {"--order=2", "ca", std::string("dpy\0", 4)},
      {"--order=ib", "ca", std::string("lkt\0", 4)},  {"--order=3", "ca", std::string("lkt\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    const ToolRun r = zdbuild({c.order, "--output=" + dir.file("o.zd"), "-"}, "cha X\r\nca Y\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string zd = readFile(dir.file("o.zd"));
    // The magic follows the four-byte size word. The header is 32 bytes long, and the first
    // entry's length byte stands at 32, so its key begins at 33.
    EXPECT_EQ(zd.substr(4, 4), c.magic);
    EXPECT_EQ(zd.substr(33, std::strlen(c.firstKey)), c.firstKey);
  }
  // The id field holds four bytes, so "abcdef" is stored as "abcd". The input line has no line end
  // and must still build.
  ASSERT_EQ(zdbuild({"--id=abcdef", "--output=" + dir.file("o.zd"), "-"}, "k v").status, 0);
  EXPECT_EQ(readFile(dir.file("o.zd")).substr(4, 4), "abcd");
}

TEST(Zdbuild, LinesAsTheEditorCountsThem) {
  TempDir dir;
  static const struct {
    const char* name;
    std::vector<std::string> files;  // the texts of in0.txt, in1.txt, ...
    // In the NUL case "ab" is all that is left of the first line; that is one column and no entry,
    // so only "k v" counts. In the case before it, "d 4" counts without a line end.
    int entries;
  } cases[] = {
      {"empty file", {""}, 0},
      {"CR, LF and CR LF all end lines", {"a 1\rb 2\nc 3\r\nd 4"}, 4},
      {"NUL ends a line's text", {std::string("ab\0cd ef\r\nk v\r\n", 15)}, 1},
      // "b" has no line end: joined with " 2" it would be a third entry.
      {"several files do not run together", {"a 1\r\nb", " 2\r\nc 3"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--output=" + dir.file("o.zd")};
    for (size_t i = 0; i < c.files.size(); ++i) {
      const std::string name = dir.file("in" + std::to_string(i) + ".txt");
      writeFile(name, c.files[i]);
      args.push_back(name);
    }
    const ToolRun r = zdbuild(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(c.entries) + " entries written to " + dir.file("o.zd") + "\n");
  }
}

TEST(Zdbuild, BadArgumentsExit2WithUsage) {
  // Inputs and --output need each other, and an empty output name is no name. --slot takes 1 to 30
  // and allows neither of them, and --paths stands alone.
  static const std::vector<std::string> cases[] = {
      {},
      {"in.txt"},
      {"--output=o.zd"},
      {"--output=", "in.txt"},
      {"--order=xx", "--output=o.zd", "in.txt"},
      {"--bogus", "--output=o.zd", "in.txt"},
      {"--slot=0"},
      {"--slot=31"},
      {"--slot=x"},
      {"--slot=1", "in.txt"},
      {"--slot=1", "--output=o.zd"},
      {"--paths", "in.txt"},
      {"--paths", "--explain"},
  };
  for (const auto& args : cases) {
    const ToolRun r = zdbuild(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: zdbuild"), std::string::npos);
  }
  // Help that was asked for is a success and goes to standard output, while the usage after a bad
  // argument goes to standard error.
  const ToolRun help = zdbuild({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: zdbuild"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status: 0 written, 1 an input could not be read"),
            std::string::npos);
}

// --paths: the install directory and the system directory as every
// program maps them, for the scripts.
TEST(Zdbuild, PathsAreThoseTheProgramsUse) {
  static const struct {
    const char* system;  // QISONG_SYSTEM_DIR; null for the default
    const char* out;
  } cases[] = {
      {nullptr, "/d/c/qisong\n/d/c/WINDOWS/SYSTEM32\n"},
      {"D:\\W\\S", "/d/d/qisong\n/d/d/W/S\n"},
      {"e:/x", "/d/e/qisong\n\n"},  // no drive path: no system directory
  };
  ScopedEnv drives("QISONG_DRIVES", "/d");
  // With the drives under /d, D:\W\S becomes /d/d/W/S, and the install directory follows to the
  // same drive as /d/d/qisong. For e:/x the second line is printed empty, so a script still finds
  // two lines.
  for (const auto& c : cases) {
    ScopedEnv system("QISONG_SYSTEM_DIR", c.system);
    const ToolRun r = zdbuild({"--paths"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // The output has one path on each line, so a drives directory with a line break in it could not
  // be read back. The program prints nothing and fails.
  ScopedEnv lineEnd("QISONG_DRIVES", "/d\nx");
  const ToolRun r = zdbuild({"--paths"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

// The program hands the entry point's status to the shell unchanged.
// What --help prints must arrive: a full disk is said by the status, as
// for every output of the tools.
TEST(Zdbuild, HelpThatCannotBeWrittenIsAFailure) {
  for (const char* tool : {ZDBUILD_PATH, ZDDUMP_PATH}) {
    // The argument after the script becomes $0, which spares quoting the path. exec puts the tool
    // in the shell's place, so the status is the tool's own. /dev/full can be opened but refuses
    // what is written.
    const RunResult r = runProgram("/bin/sh", {"-c", "exec \"$0\" --help >/dev/full", tool});
    EXPECT_EQ(r.status, kExitOutput) << tool;
  }
}

TEST(Zdbuild, ExitStatusOfTheProgram) {
  TempDir dir;
  writeFile(dir.file("in.txt"), "k v\r\n");
  static const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--output=o.zd", "in.txt"}, 0},
      {{"--output=o.zd", "missing.txt"}, 1},
      {{"--bogus"}, 2},
  };
  for (const auto& c : cases) {
    RunOptions options;
    // The arguments are relative names, so the program has to start in the temporary directory.
    options.directory = dir.path();
    EXPECT_EQ(zdbuildProcess(c.args, options).status, c.status) << testing::PrintToString(c.args);
  }
}

TEST(Zdbuild, UnreadableInputChangesNothing) {
  TempDir dir;
  writeFile(dir.file("old.zd"), "old dictionary");
  writeFile(dir.file("good.txt"), "k v\r\n");
  // The good input comes first, so the build has already read a valid table when the bad one
  // fails. It must not write that part.
  for (const std::string& bad : {dir.file("missing.txt"), dir.path()}) {
    SCOPED_TRACE(bad);
    const ToolRun r = zdbuild({"--output=" + dir.file("old.zd"), dir.file("good.txt"), bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad + ": "), std::string::npos) << r.err;
    // One line break means one message: no usage text and no second error behind it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readFile(dir.file("old.zd")), "old dictionary");
  }
}

TEST(Zdbuild, UnwritableDictionary) {
  TempDir dir;
  writeFile(dir.file("in.txt"), "k v\r\n");
  // The missing directories are not created; the error names the whole output path and the
  // system's reason.
  const ToolRun r = zdbuild({"--output=" + dir.file("no/such/dir/o.zd"), dir.file("in.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir.file("no/such/dir/o.zd")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST(Zdbuild, FullDiskKeepsTheOldDictionary) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "key" + std::to_string(i) + " value\r\n";
  writeFile(dir.file("in.txt"), "a b\r\n");
  // A small valid dictionary is built first, so there is something to lose when the larger build
  // fails.
  ASSERT_EQ(zdbuild({"--output=" + dir.file("old.zd"), dir.file("in.txt")}).status, 0);
  const std::string before = readFile(dir.file("old.zd"));
  writeFile(dir.file("in.txt"), text);
  RunOptions limited;
  // The 2000 entries take 26,890 bytes with their length bytes, so writing passes the limit part
  // way. The limit holds for a whole process, so the build runs in one of its own.
  limited.fileSizeLimit = 4096;
  const RunResult r =
      zdbuildProcess({"--output=" + dir.file("old.zd"), dir.file("in.txt")}, limited);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("cannot write the dictionary"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.file("old.zd")), before);
  EXPECT_EQ(filesIn(dir.path()), 2);  // in.txt and old.zd: the temporary is gone
}

TEST(Zdbuild, OutputOptionNeverReplacesAnotherFile) {
  TempDir dir;
  writeFile(dir.file("notes.txt"), "my notes\n");
  // The o= option names the output file from within a table, here from an included one. It points
  // at a text file that must survive.
  writeFile(dir.file("pack.txt"), "a b\r\n  #include <o=" + dir.file("notes.txt") + ">\r\n");
  writeFile(dir.file("in.txt"), "#include <" + dir.file("pack.txt") + ">\r\n");
  const ToolRun r = zdbuild({"--explain", "--output=" + dir.file("slot.zd"), dir.file("in.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(dir.file("notes.txt")), "my notes\n");
  // The refused name does not send the build back to --output: nothing is written at all.
  EXPECT_FALSE(fileExists(dir.file("slot.zd")));
  // The error names the file and why; --explain names the line that chose it.
  EXPECT_NE(r.err.find("error: " + dir.file("notes.txt")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not a .zd dictionary"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("o= include line"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.file("pack.txt") + ":2: include option"), std::string::npos) << r.err;

  writeFile(dir.file("plain.txt"), "a b\r\n");
  // Putting a finished file in the place of /dev/null would turn the device into a regular file,
  // so the stat below checks that it is still a character device.
  const ToolRun devnull = zdbuild({"--output=/dev/null", dir.file("plain.txt")});
  EXPECT_EQ(devnull.status, 1);
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Zdbuild, HostileInputNeitherCrashesNorHangs) {
  TempDir dir;
  // A 10 MB line among good ones.
  writeFile(dir.file("long.txt"), "a 1\r\n" + std::string(10 << 20, 'x') + " y\r\nb 2\r\n");
  ToolRun r = zdbuild({"--output=" + dir.file("o.zd"), dir.file("long.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The long line alone is dropped, and the entries before and after it stay.
  EXPECT_EQ(r.out, "2 entries written to " + dir.file("o.zd") + "\n");

  // Binary garbage: whatever it yields is a well-formed dictionary.
  std::mt19937 random(3);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  writeFile(dir.file("garbage.bin"), garbage);
  r = zdbuild({"--output=" + dir.file("g.zd"), dir.file("garbage.bin")});
  EXPECT_EQ(r.status, 0) << r.err;
  // zddump checks the structure of what it reads, so status 0 is the proof here; the entries
  // themselves are not compared.
  EXPECT_EQ(zddump(dir.file("g.zd")).status, 0);

  // An include cycle and a FIFO as include target: in a process of its own,
  // which a hang could not take the tests with.
  writeFile(dir.file("self.txt"), "s 1\r\n #include self.txt\r\n#include fifo\r\n");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The timeout
  // turns such a wait into a failure.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  RunOptions bounded;
  bounded.directory = dir.path();
  bounded.timeoutSeconds = 20;
  const RunResult cycle = zdbuildProcess({"--output=o.zd", "self.txt"}, bounded);
  // Neither the cycle nor the FIFO is an error: the includes add what they can and the build
  // succeeds.
  EXPECT_EQ(cycle.status, 0) << cycle.err;
  EXPECT_EQ(cycle.out, "2 entries written to o.zd\n");
}

TEST(Zdbuild, ExplainSaysWhyLinesAddNothing) {
  TempDir dir;
  writeFile(dir.file("inc.txt"), "ok 1\r\n// note\r\n");
  writeFile(dir.file("t.txt"),
            "\r\n"
            "single\r\n"
            "//k v\r\n"
            "k// v\r\n"
            "/ v\r\n"
            "k //v\r\n" +
                std::string(33, 'k') +
                " v\r\n"
                "k " +
                std::string(65, 'o') + "\r\n" + std::string(32, 'k') + " " + std::string(63, 'o') +
                "\r\n"
                "#include missing.txt\r\n"
                "#include inc.txt\r\n"
                "good line\r\n");
  const ToolRun r = zdbuild({"--explain", "--output=o.zd", "t.txt"}, "", dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "t.txt:1: blank line\n"
            "t.txt:2: only one column\n"
            "t.txt:3: comment: first column begins with //\n"
            "t.txt:4: comment: first column ends with //\n"
            "t.txt:5: comment: first column is /\n"
            "t.txt:6: comment: second column begins with //\n"
            "t.txt:7: key over 32 bytes\n"
            "t.txt:8: output over 64 bytes\n"
            "t.txt:9: key and output over 94 bytes\n"
            "t.txt:10: include target missing or not a readable file: missing.txt\n"
            "inc.txt:2: empty line or // comment in an included file\n");
  EXPECT_EQ(r.out, "2 entries written to o.zd\n");
  // Without --explain the same build is silent and writes the same bytes.
  const std::string explained = readFile(dir.file("o.zd"));
  const ToolRun quiet = zdbuild({"--output=o.zd", "t.txt"}, "", dir.path());
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(readFile(dir.file("o.zd")), explained);
}

TEST(Zdbuild, SlotBuildsTheInstallDirectory) {
  TempDir dir;
  const std::string qisong = dir.qisong();
  writeFile(qisong + "/lkt-py2.txt", "cha X\r\nca Y\r\n#include <id=abcd>\r\n");
  // Slot numbers run through the qs, py and ib tables in tens, so 12 is py2. The last of each ten
  // ends in 0, which makes 30 ib0.
  RunResult r = zdbuildProcess({"--slot=12"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 entries written to C:\\qisong\\lkt-py2.zd\n");
  const std::string zd = readFile(qisong + "/lkt-py2.zd");
  // The id= include line replaces the magic that the slot would otherwise give.
  EXPECT_EQ(zd.substr(4, 4), "abcd");
  // Behind the 32-byte header the entries stand in py order, ca before cha, although the table
  // lists them the other way round.
  EXPECT_EQ(zd.substr(32),
            "\x02"
            "ca\x01Y\x03"
            "cha\x01X");

  writeFile(qisong + "/lkt-ib0.txt", "k v\r\n");
  r = zdbuildProcess({"--slot=30"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A slot build of an ib table has the magic "dib", while --order=ib with --output gives "lkt".
  EXPECT_EQ(readFile(qisong + "/lkt-ib0.zd").substr(4, 4), std::string("dib\0", 4));

  r = zdbuildProcess({"--slot=1"});
  // A slot without a table is an unreadable input, status 1, and not a bad argument, status 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("C:\\qisong\\lkt-qs1.txt: No such file or directory"), std::string::npos)
      << r.err;
  // A FIFO in a slot table's place is refused, as the editor refuses it.
  ASSERT_EQ(mkfifo((qisong + "/lkt-qs2.txt").c_str(), 0600), 0);
  r = zdbuildProcess({"--slot=2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("lkt-qs2.txt: not a regular file"), std::string::npos) << r.err;
}

// A build tells a running input method that its dictionaries changed by
// raising the flag's shared page itself: the editor's library in another
// process sees it, and no library, sound or damaged, in the system
// directory or the current one is ever loaded.
TEST(Zdbuild, RaisesTheChangedFlagWithoutLoadingALibrary) {
  TempDir dir;
  RuntimeDir runtime(dir);
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system);
  std::filesystem::create_directory(dir.file("pack"));
  // The holder keeps the library loaded through all the builds and answers for the flag. It loaded
  // the file at QS32ZD_PATH, so the damaged copies below do not touch it.
  Child holder(FLAGCLIENT_PATH, {QS32ZD_PATH});
  ASSERT_EQ(holder.receive(), "loaded 0");
  writeFile(dir.file("in.txt"), "k v\r\n");
  RunOptions inPack;
  // The builds start in pack, so a library put there lies in their current directory.
  inPack.directory = dir.file("pack");
  const auto buildRaises = [&] {
    const RunResult r =
        zdbuildProcess({"--output=" + dir.file("o.zd"), dir.file("in.txt")}, inPack);
    EXPECT_EQ(r.status, 0) << r.err;
    holder.send("get");
    const std::string raised = holder.receive();
    // The flag is lowered again after each build, or the next one would pass on an old 1. The
    // reply is received and dropped so that it is not taken for the answer to the next get.
    holder.send("set 0");
    holder.receive();
    return raised == "1";
  };
  EXPECT_TRUE(buildRaises());  // no library anywhere
  std::filesystem::copy_file(QS32ZD_PATH, system + "/qs32zd.dll");
  EXPECT_TRUE(buildRaises());
  for (const DamagedCopy& copy : damagedCopies(QS32ZD_PATH)) {
    SCOPED_TRACE(copy.name);
    writeFile(system + "/qs32zd.dll", copy.bytes);
    // The same damaged bytes lie in the system directory and in the current one, so loading from
    // either place would show.
    writeFile(dir.file("pack/qs32zd.dll"), copy.bytes);
    EXPECT_TRUE(buildRaises());
  }
}

// A table of several read pieces, lines running across their borders, one
// piece with an include line: taken a piece at a time it gives the bytes
// it gives a line at a time (as --explain takes it).
TEST(Zdbuild, LargeTableAsItsLinesOneAtATime) {
  TempDir dir;
  writeFile(dir.file("more.txt"), "ka-chi \xa5\x5b\r\n");
  static const char kAlphabet[] = "-ch1ha2bz";
  std::mt19937 random(17);
  std::string table;
  for (int i = 0; i < 450000; ++i) {
    std::string key;
    // The length, 1 to 20, is drawn once when the loop starts. The alphabet is small, so short
    // keys repeat and the order among equal keys is tested too.
    for (int j = 1 + static_cast<int>(random() % 20); j > 0; --j)
      key += kAlphabet[random() % (sizeof kAlphabet - 1)];
    // Every eleventh line lacks its output and adds no entry. Line ends are mixed: CR LF unless i
    // is a multiple of 3, then LF for an odd i and CR for an even one, so 3 gives LF and 6 gives
    // CR.
    table += key + (i % 11 ? " \xa5\x78" : "") + (i % 3 ? "\r\n" : i % 2 ? "\n" : "\r");
    if (i == 350000) table += "  #include <more.txt>\r\n";
  }
  // This guards the test itself: a shorter table might fit in too few pieces to have lines across
  // their borders.
  ASSERT_GT(table.size(), size_t{5} << 20);
  writeFile(dir.file("t.txt"), table);
  for (const char* order : {"--order=qs", "--order=ib"}) {
    const ToolRun batched = zdbuild({order, "--output=a.zd", "t.txt"}, "", dir.path());
    ASSERT_EQ(batched.status, 0) << batched.err;
    const ToolRun single = zdbuild({order, "--explain", "--output=b.zd", "t.txt"}, "", dir.path());
    // Standard error is not compared, since --explain writes its notes there.
    ASSERT_EQ(single.status, 0);
    // The messages name different files, so only the entry count, up to the first space, is
    // compared.
    EXPECT_EQ(batched.out.substr(0, batched.out.find(' ')),
              single.out.substr(0, single.out.find(' ')));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both dictionaries in full.
    EXPECT_TRUE(readFile(dir.file("a.zd")) == readFile(dir.file("b.zd"))) << order;
  }
}
