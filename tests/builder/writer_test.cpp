// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "builder/wlkt8.h"
#include "tests/support/tempdir.h"

namespace {

// Writes small tables to files and compares the bytes, then checks what a write may replace and
// what a failed one leaves behind. A file is a 32-byte header followed by the entries, each a
// length byte and the key, then a length byte and the output. The header holds the magic at offset
// 4, the entry count at 12 and the size of the entry area at both 16 and 28. Numbers stand low
// byte first, which is why expected files are spelled out as byte values.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

}  // namespace

// The size words are 0x0A because "ab" with "X" takes 1 + 2 + 1 + 1 = 5 bytes and "c" with "YZ"
// takes 1 + 1 + 1 + 2 = 5.
TEST(ZdWriter, TheFormatExample) {
  TempDir dir;
  wlkt8_ table;
  table.store("ab", "X");
  table.store("c", "YZ");
  ASSERT_NE(table.write(dir.file("x.zd").c_str(), "dpy"), 0);
  EXPECT_EQ(readFile(dir.file("x.zd")),
            bytes({0x18, 0, 0,    0, 0x64, 0x70, 0x79, 0,    2,    0,    1,    0,    2,    0,
                   0,    0, 0x0A, 0, 0,    0,    1,    0,    0,    0,    0,    0,    0,    0,
                   0x0A, 0, 0,    0, 0x02, 0x61, 0x62, 0x01, 0x58, 0x01, 0x63, 0x02, 0x59, 0x5A}));
}

TEST(ZdWriter, EmptyTableIs32Bytes) {
  TempDir dir;
  wlkt8_ table;
  ASSERT_NE(table.write(dir.file("e.zd").c_str(), "dqs"), 0);
  EXPECT_EQ(readFile(dir.file("e.zd")),
            bytes({24, 0, 0, 0, 'd', 'q', 's', 0, 2, 0, 1, 0, 0, 0, 0, 0,
                   0,  0, 0, 0, 1,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The magic is the id cut or NUL-padded to four bytes. Only a null id lets the order code choose;
// an empty id still counts as given and yields four NULs.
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
    // An order of 0 in a row means setorder() is not called, so the table keeps the order it was
    // made with.
    if (c.order) table.setorder(c.order);
    ASSERT_NE(table.write(dir.file("m.zd").c_str(), c.id), 0);
    EXPECT_EQ(readFile(dir.file("m.zd")).substr(4, 4), c.magic);
  }
}

TEST(ZdWriter, ReplacesAnOldDictionaryWhole) {
  TempDir dir;
  {
    // This first file is 32 + 500 * 11 = 5532 bytes, far longer than the 40 of the second, so
    // writing over it in place without cutting it would leave old entries at the end.
    wlkt8_ bigger;
    for (int i = 0; i < 500; ++i) bigger.store("key", "output");
    ASSERT_NE(bigger.write(dir.file("d.zd").c_str(), "dqs"), 0);
  }
  wlkt8_ table;
  table.store("k", "o");
  table.store("k", "o");
  ASSERT_NE(table.write(dir.file("d.zd").c_str(), "dqs"), 0);
  const std::string written = readFile(dir.file("d.zd"));
  EXPECT_EQ(written.size(), 32u + 2 * 4);
  EXPECT_EQ(written.substr(32), "\x01k\x01o\x01k\x01o");
  EXPECT_EQ(written.substr(28, 4), written.substr(16, 4));  // both size words agree
  EXPECT_EQ(filesIn(dir.path()), 1);                        // no temporary left behind
}

// Whatever stands at the target that is not a dictionary stays as it was:
// its bytes, its mode and, for a link, the file it names.
TEST(ZdWriter, OnlyADictionaryIsEverReplaced) {
  // A valid dictionary of 36 bytes, the 32 of the header and 4 for its entry, from which the
  // damaged cases below are cut or altered.
  const std::string dictionary = [] {
    TempDir dir;
    wlkt8_ table;
    table.store("a", "b");
    table.write(dir.file("x.zd").c_str(), "dqs");
    return readFile(dir.file("x.zd"));
  }();
  static const struct {
    const char* name;
    std::string old;
    mode_t mode;
    // When set, t.zd is a relative link to "real" in the same folder, and the old bytes and the
    // mode belong to "real".
    bool link;
    // A file that begins like a dictionary may be replaced even if cut short, too long or with a
    // wrong size word; one changed header word at offset 8 is enough to refuse it.
    bool replaced;
  } cases[] = {
      {"phrase table", "tai5-oan5 \xa5\x78\xc6\x57\r\n", 0644, false, false},
      {"private file", "export SECRET=1\n", 0600, false, false},
      {"script", "#!/bin/sh\n", 0755, false, false},
      {"empty file, the caller's own name", "", 0644, false, true},
      {"link to a phrase table", "tai5-oan5 x\r\n", 0644, true, false},
      // A damaged dictionary can be built again.
      {"cut dictionary", dictionary.substr(0, dictionary.size() - 1), 0644, false, true},
      {"dictionary cut inside its header", dictionary.substr(0, 6), 0644, false, true},
      {"dictionary with a byte more", dictionary + "x", 0644, false, true},
      {"other header words", dictionary.substr(0, 8) + "\x03" + dictionary.substr(9), 0644, false,
       false},
      {"three bytes", "\x18\0\0", 0644, false, false},
      {"header claiming more than the file", dictionary.substr(0, 28) + "\xff\xff\xff\x7f", 0644,
       false, true},
      {"dictionary", dictionary, 0640, false, true},
      {"link to a dictionary", dictionary, 0640, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string real = dir.file(c.link ? "real" : "t.zd");
    writeFile(real, c.old);
    // Set after the file is made, since the umask takes bits away from the mode only at creation.
    chmod(real.c_str(), c.mode);
    if (c.link) symlink("real", dir.file("t.zd").c_str());
    wlkt8_ table;
    table.store("new", "entry");
    // Cleared first, so that the EEXIST checked below can only come from this write.
    errno = 0;
    EXPECT_EQ(table.write(dir.file("t.zd").c_str(), "dqs") != 0, c.replaced);
    struct stat st;
    // The mode must survive a replacement too: a dictionary at 0640 stays 0640 though its contents
    // are new.
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (c.link) {
      // lstat() looks at the link itself, where stat() above followed it: the write has to go
      // through the link and not put a plain file in its place.
      EXPECT_TRUE(lstat(dir.file("t.zd").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    if (c.replaced) {
      // The literal is split after \x05 because the "e" of "entry" is a hexadecimal digit and
      // would be read as part of the escape.
      EXPECT_EQ(readFile(real).substr(32),
                "\x03new\x05"
                "entry");
    } else {
      EXPECT_EQ(readFile(real), c.old);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_NE(table.writeproblem(), nullptr);
    }
  }
}

TEST(ZdWriter, DevicesAndFifosAreNeverWritten) {
  TempDir dir;
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so a write
  // that merely opened its target would hang this test.
  ASSERT_EQ(mkfifo(dir.file("fifo.zd").c_str(), 0600), 0);
  wlkt8_ table;
  table.store("k", "o");
  EXPECT_EQ(table.write(dir.file("fifo.zd").c_str(), "dqs"), 0);
  // Even for root, /dev/null stays the device it is.
  EXPECT_EQ(table.write("/dev/null", "dqs"), 0);
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Each of the two values is bounded on its own: both may stand at kMaxZdField together, while one
// more in either, or a negative one, is refused.
TEST(ZdWriter, SizesBeyondTheFormatAreRefused) {
  EXPECT_TRUE(fitsZdFormat(0, 0));
  EXPECT_TRUE(fitsZdFormat(kMaxZdField, kMaxZdField));
  EXPECT_FALSE(fitsZdFormat(kMaxZdField + 1, 10));
  EXPECT_FALSE(fitsZdFormat(10, kMaxZdField + 1));
  EXPECT_FALSE(fitsZdFormat(-1, 0));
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
  // The directory busy.zd and the file in it are not counted by filesIn(), so a number above 0
  // would mean a temporary was left.
  EXPECT_EQ(filesIn(dir.path()), 0);
}

// A write-protected dictionary is never replaced, even by root, whom the
// system would let: the protection is the user's word, as on Windows.
TEST(ZdWriter, WriteProtectedDictionaryStays) {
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
  // The drive-letter name has to end up in the folder that qisong() returned. The table is empty,
  // so the file is the header alone.
  ASSERT_NE(table.write("C:\\qisong\\lkt-qs1.zd", "dqs"), 0);
  EXPECT_EQ(readFile(qisong + "/lkt-qs1.zd").size(), 32u);
}

// A large table written on several workers, in windows gathered side by
// side, gives the bytes of the same table written on one.
TEST(ZdWriter, OnWorkersTheSameBytes) {
  TempDir dir;
  std::string expected;
  for (int workers : {1, 3}) {
    wlkt8_ table;
    table.setworkers(workers);
    for (int i = 0; i < 3 * kWorkersFrom + 5; ++i) {
      // The multiplication scatters the keys so that the sort has work to do: i = 1 gives k7919, i
      // = 13 gives 102947 - 100003, so k2944. Outputs run from 1 to 64 bytes, which makes the
      // entries differ in length.
      const std::string key = "k" + std::to_string(i * 7919 % 100003);
      table.store(key.c_str(), std::string(static_cast<size_t>(1 + i % 64), 'o').c_str());
    }
    table.sort();
    const std::string name = dir.file("w" + std::to_string(workers) + ".zd");
    ASSERT_EQ(table.write(name.c_str(), "dqs"), 1);
    const std::string written = readFile(name);
    // The first pass, on one worker, sets the bytes that the second pass must match.
    if (expected.empty()) {
      expected = written;
    } else {
      // Compared inside EXPECT_TRUE so that a mismatch does not print two large files.
      EXPECT_TRUE(written == expected);
    }
  }
  // Had the first file been empty, the second pass would have set the expected bytes instead of
  // comparing them; this rules that out.
  EXPECT_GT(expected.size(), 32u);
}

// The emptying write gives the plain write's bytes, on one worker and on
// several, leaves no entry whether or not it wrote, and the table takes a
// new build after it.
TEST(ZdWriter, WriteAndEmptyWritesTheSameBytesAndLeavesAnEmptyTable) {
  TempDir dir;
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    wlkt8_ table;
    table.setworkers(workers);
    for (int i = 0; i < kWorkersFrom + 5; ++i) {
      const std::string key = "k" + std::to_string(i * 7919 % 100003);
      table.store(key.c_str(), std::string(static_cast<size_t>(1 + i % 64), 'o').c_str());
    }
    table.sort();
    const std::string plain = dir.file("plain.zd"), emptied = dir.file("emptied.zd");
    ASSERT_EQ(table.write(plain.c_str(), "dqs"), 1);
    ASSERT_EQ(table.writeAndEmpty(emptied.c_str(), "dqs"), 1);
    EXPECT_TRUE(readFile(emptied) == readFile(plain));
    EXPECT_EQ(table.count(), 0);

    // The used table must now write what a fresh one does, so nothing of the earlier entries or
    // their numbers may linger in the file.
    table.store("ab", "X");
    ASSERT_EQ(table.writeAndEmpty(emptied.c_str(), "dqs"), 1);
    wlkt8_ fresh;
    fresh.store("ab", "X");
    ASSERT_EQ(fresh.write(plain.c_str(), "dqs"), 1);
    EXPECT_TRUE(readFile(emptied) == readFile(plain));

    // An entry is stored before each failing write, because a count of 0 proves nothing about a
    // table that was empty already.
    table.store("c", "Y");
    EXPECT_EQ(table.writeAndEmpty("", "dqs"), 0);
    EXPECT_EQ(table.count(), 0);
    table.store("c", "Y");
    EXPECT_EQ(table.writeAndEmpty(dir.path().c_str(), "dqs"), 0);  // a folder: never written
    EXPECT_EQ(table.count(), 0);
  }
}
