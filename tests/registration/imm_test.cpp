// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/imm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/files.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Each test gets a folder tree of its own, with the system directory two levels below drives/c.
// Tests plant module files and a registry text there, call ImmInstallIMEA, then compare the handle
// it returns and the exact bytes of IMEREG.TXT.
class Imm : public testing::Test {
 protected:
  void SetUp() override {
    system_ = dir_.path() + "/drives/c/WINDOWS/SYSTEM32";
    std::filesystem::create_directories(system_);
  }
  std::string registry() { return readFile(system_ + "/IMEREG.TXT"); }
  // An input-method module (a stand-in for one) at path.
  static void module(const std::string& path) {
    // All modules have the same bytes, so two of them differ by file name alone.
    writeFile(path, readFile(ADDON_STANDINS_DIR "/addonstandin1.ime"));
  }
  TempDir dir_;
  ScopedEnv systemDir_{"QISONG_SYSTEM_DIR", nullptr};
  std::string system_;
};

}  // namespace

TEST_F(Imm, HandlesCountFromOneAndStay) {
  module(system_ + "/a.ime");
  module(system_ + "/b.ime");
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0xE0010404u);
  EXPECT_EQ(ImmInstallIMEA("b.ime", "B"), 0xE0020404u);
  // The same name keeps its handle, and only the layout changes: n, e, w are the bytes 6E 65 77,
  // stored as 6E6577 in the record's old place.
  EXPECT_EQ(ImmInstallIMEA("a.ime", "new"), 0xE0010404u);  // the layout text is updated
  // A full path into the system directory finds the record of the bare name, so no second b.ime is
  // added.
  EXPECT_EQ(ImmInstallIMEA("C:\\WINDOWS\\SYSTEM32\\b.ime", "B"), 0xE0020404u);
  EXPECT_EQ(registry(),
            "qisong input method registry 1\nE0010404\ta.ime\t6E6577\nE0020404\tb.ime\t42\n");
}

TEST_F(Imm, OnlyFilesInTheSystemDirectory) {
  // A module that does exist, so that the full path below is refused for where it lies.
  module(dir_.path() + "/drives/c/elsewhere.ime");
  std::filesystem::create_directories(system_ + "/dir.ime");
  EXPECT_EQ(ImmInstallIMEA("missing.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("C:\\elsewhere.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("..\\elsewhere.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("dir.ime", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA("", "x"), 0u);
  EXPECT_EQ(ImmInstallIMEA(nullptr, "x"), 0u);
  // A refused call leaves no registry behind, not even one with just a header.
  EXPECT_FALSE(fileExists(system_ + "/IMEREG.TXT"));
}

// Harmless differences in how the file was written: read as meant, every
// registration kept.
TEST_F(Imm, BenignDamageIsReadAsMeant) {
  module(system_ + "/a.ime");
  static const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"CR LF line ends",
       "qisong input method registry 1\r\nE0010404\tb.ime\t42\r\nE0030404\tc.ime\t43\r\n"},
      {"blank lines",
       "\nqisong input method registry 1\n\nE0010404\tb.ime\t42\n  \nE0030404\tc.ime\t43\n\n"},
      {"byte order mark",
       "\xEF\xBB\xBFqisong input method registry 1\nE0010404\tb.ime\t42\nE0030404\tc.ime\t43\n"},
      {"lower-case hex",
       "qisong input method registry 1\ne0010404\tb.ime\t42\nE0030404\tc.ime\t43\n"},
      {"no last line end",
       "qisong input method registry 1\nE0010404\tb.ime\t42\nE0030404\tc.ime\t43"},
  };
  // Each text holds numbers 1 and 3 and leaves 2 free. Neither b.ime nor c.ime exists on disk
  // here, yet their records must be kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(system_ + "/IMEREG.TXT", c.text);
    // The lowest free number is taken, 2 and not 4. The byte 0xAB checks that a char above 0x7F is
    // written as two hex digits, without its sign spreading.
    EXPECT_EQ(ImmInstallIMEA("a.ime", "\xab\x43"), 0xE0020404u);
    // The new record goes last though its number is 2, and every case is rewritten in one form: LF
    // ends, no byte order mark, no blank lines, upper-case hex.
    EXPECT_EQ(registry(),
              "qisong input method registry 1\n"
              "E0010404\tb.ime\t42\nE0030404\tc.ime\t43\nE0020404\ta.ime\tAB43\n");
  }
  module(system_ + "/b.ime");
  writeFile(system_ + "/IMEREG.TXT", "qisong input method registry 1\nE0010404\tb.ime\tab43\n");
  EXPECT_EQ(ImmInstallIMEA("b.ime", "\xab\x43"), 0xE0010404u);
  EXPECT_EQ(registry(), "qisong input method registry 1\nE0010404\tb.ime\tAB43\n");
  // An empty file counts as a registry without records, while text without the header is refused.
  writeFile(system_ + "/IMEREG.TXT", "");
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0xE0010404u);
}

// A registry that cannot be understood, or is no file of ours to read,
// stays exactly as it was, and the registration fails: rewriting it would
// lose the registrations it holds.
TEST_F(Imm, HostileRegistryIsLeftAloneAndTheRegistrationFails) {
  module(system_ + "/a.ime");
  const std::string victim = dir_.file("victim");
  static const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"no header", "garbage\nE0010404\tb.ime\t42\n"},
      {"other version", "qisong input method registry 2\nE0010404\tb.ime\t42\n"},
      {"cut line", "qisong input method registry 1\nE0020404\tc.ime\t43\nE0010404\tb.ime"},
      {"one handle twice",
       "qisong input method registry 1\nE0010404\tb.ime\t42\nE0010404\tc.ime\t42\n"},
      {"one file twice",
       "qisong input method registry 1\nE0010404\tb.ime\t42\nE0020404\tb.ime\t42\n"},
      {"no such handle",
       "qisong input method registry 1\nE0020404\tc.ime\t43\n12345678\tb.ime\t42\n"},
      {"bad hex", "qisong input method registry 1\nE0020404\tc.ime\t43\nE0010404\tb.ime\tZZ\n"},
      {"odd hex", "qisong input method registry 1\nE0010404\tb.ime\t423\n"},
      {"empty name", "qisong input method registry 1\nE0010404\t\t42\n"},
      {"NUL in a line", "qisong input method registry 1\nE0010404\tb.ime\t42\0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // strlen stops at the NUL inside the last case's text; the 2 more bytes take in that NUL and
    // the line end after it.
    const std::string text(c.text,
                           std::strlen(c.text) + (std::string(c.name) == "NUL in a line" ? 2 : 0));
    writeFile(system_ + "/IMEREG.TXT", text);
    EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
    EXPECT_EQ(registry(), text);
  }

  const std::string good = "qisong input method registry 1\nE0010404\tb.ime\t42\n";
  // Blank lines are accepted elsewhere, so only the 2 MiB of them can be the reason for the
  // refusal.
  writeFile(system_ + "/IMEREG.TXT", std::string(good).append(2 << 20, '\n'));  // far too large
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
  EXPECT_EQ(registry().size(), good.size() + (2 << 20));

  // A symbolic link at the registry: its target is never written, the link stays.
  writeFile(victim, "the victim's own file\n");
  std::filesystem::remove(system_ + "/IMEREG.TXT");
  ASSERT_EQ(symlink(victim.c_str(), (system_ + "/IMEREG.TXT").c_str()), 0);
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
  // With readable records behind the link, the refusal has to come from the link itself and not
  // from what it leads to.
  writeFile(victim, good);  // even when the target reads as a registry
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
  EXPECT_EQ(readFile(victim), good);
  // Renaming a new file over the registry would spare the target but replace the link.
  EXPECT_TRUE(std::filesystem::is_symlink(system_ + "/IMEREG.TXT"));
  std::filesystem::remove(system_ + "/IMEREG.TXT");

  // A FIFO never hangs the registration; a directory is no registry.
  ASSERT_EQ(mkfifo((system_ + "/IMEREG.TXT").c_str(), 0600), 0);
  // A plain open for reading would block here, since nobody opens the FIFO for writing.
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
  EXPECT_TRUE(std::filesystem::is_fifo(system_ + "/IMEREG.TXT"));
  std::filesystem::remove(system_ + "/IMEREG.TXT");
  std::filesystem::create_directories(system_ + "/IMEREG.TXT");
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
  std::filesystem::remove(system_ + "/IMEREG.TXT");

  // A link in the lock's place is not followed either.
  writeFile(system_ + "/IMEREG.TXT", good);
  // The target is removed so that the link dangles: an open that followed it and created the file
  // would make the victim appear again.
  std::filesystem::remove(victim);
  std::filesystem::remove(system_ + "/IMEREG.TXT.lock");
  ASSERT_EQ(symlink(victim.c_str(), (system_ + "/IMEREG.TXT.lock").c_str()), 0);
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
  EXPECT_FALSE(fileExists(victim));
  EXPECT_EQ(registry(), good);
  std::filesystem::remove(system_ + "/IMEREG.TXT.lock");

  if (geteuid() != 0) {  // root reads any file
    chmod((system_ + "/IMEREG.TXT").c_str(), 0);
    EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0u);
    chmod((system_ + "/IMEREG.TXT").c_str(), 0644);
    EXPECT_EQ(registry(), good);
  }
  // With the obstacles gone the same call succeeds, which shows that the refusals above were not
  // due to a.ime. b.ime holds number 1, so this is 2.
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0xE0020404u);
}

TEST_F(Imm, NamesWithLineBreaksOrTabsAndLongLayoutsAreRefused) {
  const std::string good = "qisong input method registry 1\nE0010404\tb.ime\t42\n";
  writeFile(system_ + "/IMEREG.TXT", good);
  // Tabs part the fields and line breaks the records, so such a name could not be read back as
  // written. The files exist, so it is the name that is refused.
  for (const char* name : {"a\tb.ime", "a\nb.ime", "a\rb.ime"}) {
    SCOPED_TRACE(name);
    module(system_ + "/" + name);
    EXPECT_EQ(ImmInstallIMEA(name, "A"), 0u);
  }
  module(system_ + "/a.ime");
  EXPECT_EQ(ImmInstallIMEA("a.ime", std::string(kMaxLayoutBytes + 1, 'x').c_str()), 0u);
  EXPECT_EQ(registry(), good);
  // The longest layout allowed: each byte becomes two hex digits, so the line holds 2 *
  // kMaxLayoutBytes of them.
  EXPECT_EQ(ImmInstallIMEA("a.ime", std::string(kMaxLayoutBytes, '\xff').c_str()), 0xE0020404u);
  EXPECT_EQ(registry(), good + "E0020404\ta.ime\t" + std::string(2 * kMaxLayoutBytes, 'F') + "\n");
  EXPECT_EQ(ImmInstallIMEA("a.ime", "A"), 0xE0020404u);  // and it reads back
}

// Each child reads, extends and rewrites the one registry. Without a lock around all of that, two
// could take the same number or one could drop another's record.
TEST_F(Imm, RegistrationsAtTheSameTimeAllSurviveWithDistinctHandles) {
  constexpr int kProcesses = 40;
  for (int i = 0; i < kProcesses; ++i) module(system_ + "/m" + std::to_string(i) + ".ime");
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      const HKL handle = ImmInstallIMEA(("m" + std::to_string(i) + ".ime").c_str(), "L");
      // An exit status carries 8 bits, enough for the handle's number: 0xE0280404 gives 0x28,
      // which is 40, and a failed call gives 0. _exit also skips the fixture's destructors, so no
      // child cleans up the folder the others use.
      _exit(static_cast<int>((handle >> 16) & 0xFF));
    }
    children.push_back(pid);
  }
  std::set<int> handles;
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    handles.insert(WEXITSTATUS(status));
  }
  // The set merges equal numbers, so a size of 40 means that no two children shared one.
  EXPECT_EQ(handles.size(), static_cast<size_t>(kProcesses));
  const std::string text = registry();
  // One line for the header and one for each process.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kProcesses + 1);
  for (int i = 0; i < kProcesses; ++i)
    EXPECT_NE(text.find("\tm" + std::to_string(i) + ".ime\t4C\n"), std::string::npos) << i;
}
