// SPDX-License-Identifier: LGPL-2.1-or-later
// The editor core without any window: its command flow, the settings and
// report bytes, caret offsets and the unsaved-changes answers, through a
// front-end that only records. The same source runs on Linux (GoogleTest)
// and under Wine (tests/windows/minitest.h).
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/swlkt8.h"
#include "editor/core/editorcore.h"
#include "editor/core/filebytes.h"
#include "editor/core/memotext.h"
#include "editor/core/sortedlines.h"
#include "editor/core/texts.h"
#include "layout/slotnames.h"
#include "platform/files.h"

#ifdef _WIN32
#include "tests/windows/minitest.h"
#else
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#endif

namespace {

// C:\qisong of the test's own: a drive root of its own on Linux, the Wine
// prefix's C: on Windows, emptied first.
class Install {
 public:
  // The Windows branch uses the throwing overloads, so a directory that cannot be cleared stops
  // the test here instead of leaving old files that would change later results.
  Install() {
#ifdef _WIN32
    root_ = "C:\\qisong";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
#else
    root_ = dir_.qisong();
#endif
  }
  // Other tests of the Wine prefix make C:\qisong anew.
  ~Install() {
#ifdef _WIN32
    std::error_code ignored;
    // A destructor that throws ends the whole test program, so this overload reports through an
    // error code, which is dropped.
    std::filesystem::remove_all(root_, ignored);
#endif
  }
  // Gives the path for direct std::filesystem calls, while write and read go through the C:\qisong
  // names the program itself uses. An empty name gives the directory itself.
  std::filesystem::path host(const std::string& name) const {
    return std::filesystem::path(root_) / name;
  }
  // With GoogleTest, a failing ASSERT_TRUE leaves only this helper: the test is marked as failed
  // but goes on without the file.
  void write(const std::string& name, const std::string& bytes) const {
    const std::string path = "C:\\qisong\\" + name;
    ASSERT_TRUE(replaceFileWith(path.c_str(), bytes.data(), static_cast<unsigned>(bytes.size())));
  }
  // Any error gives the marker "<missing>", not just an absent file, so a test can tell a missing
  // file from an empty one, which reads as "".
  std::string read(const std::string& name) const {
    std::string bytes;
    if (readFileBytes(("C:\\qisong\\" + name).c_str(), 1 << 30, &bytes) != 0) return "<missing>";
    return bytes;
  }

 private:
#ifndef _WIN32
  TempDir dir_;
#endif
  std::string root_;
};

// CloseBox stands for closing the dialog without pressing a button. No branch of showDirtyWarning
// handles it, so no click handler runs.
enum class Answer { Yes, No, Cancel, CloseBox };

// A case-insensitive ASCII comparison stands for the locale's.
class AsciiCollation : public LineCollation {
 public:
  // Copies the line, so the caller's view need not outlive the call. The order of the calls gives
  // each line the index that compare takes.
  void add(std::string_view line) override { lines_.emplace_back(line); }
  // The first differing letter decides, and when one line is the start of the other, the shorter
  // comes first: "ab" sorts before "ABC", while "abc 1" and "ABC 1" give 0. The casts matter
  // because tolower is undefined for negative values, which Big5 lead bytes have where char is
  // signed.
  int compare(int a, int b) const override {
    const std::string &x = lines_[a], &y = lines_[b];
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      const int cx = std::tolower(static_cast<unsigned char>(x[i]));
      const int cy = std::tolower(static_cast<unsigned char>(y[i]));
      if (cx != cy) return cx < cy ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
  }

 private:
  std::vector<std::string> lines_;
};

// The front-end: a text, a caret, a dialog that answers as told.
class Window : private FrontEnd, public EditorCore {
 public:
  // FrontEnd is listed as the first base, so it is built before EditorCore takes the reference to
  // it.
  Window() : EditorCore(static_cast<FrontEnd&>(*this)) {
    // Called from the body, when the members below are already built, so that a callback into this
    // object finds them usable.
    start();
    attachDirtyWarning(&dialog);
  }

  // What the user does in the memo.
  void type(const std::string& big5) {
    // Inserts at a character boundary, so neither a two-byte character nor a CR LF pair is split,
    // and moves the caret past the new bytes. Typing "x" at 0 before "old" gives "xold" with the
    // caret at 1. The change is reported last, when text and caret already agree.
    const size_t at = caretBoundary(text, caret);
    text = text.substr(0, at) + big5 + text.substr(at);
    caret += static_cast<int>(big5.size());
    mm4indata1Change();
  }

  // Public, unlike the other overrides, because the tests also move the caret with it. An offset
  // inside a character or a CR LF pair falls back to its start.
  void placeCaret(int offset) override { caret = static_cast<int>(caretBoundary(text, offset)); }

  // The constructor attaches this object to the core, so the clicks made on it in showDirtyWarning
  // are the answers the core gets.
  DirtyWarning dialog;
  Answer answer = Answer::Cancel;
  int questions = 0;
  std::string text;
  // A byte offset into text, not a count of characters: a Big5 character takes two and a line end
  // takes two.
  int caret = 0;
  int pressed = 0;
  std::string ifn, ofn;
  std::string panels[4];
  int steps = 0, resets = 0;
  std::vector<std::string> messages, exceptions;
  std::vector<Command> windowCommands;
  std::string unencodableChars;  // what memoText reports as unencodable
  size_t room = SIZE_MAX;        // the largest text the memo can hold
  bool outOfMemory = false;      // whether the text's copy runs out of memory

 private:
  // The exception leaves before anything is written to the output, so a caller sees either a whole
  // copy or none. The pointer may be null when the list of unencodable characters is not wanted.
  std::string memoText(std::string* unencodable) override {
    if (outOfMemory) throw std::bad_alloc();
    if (unencodable) *unencodable = unencodableChars;
    return text;
  }
  // Text and caret are set before the change is reported, so the core never sees the new text with
  // an old caret. Because a load is reported like typing, the core has to end a load with the flag
  // cleared; the tests check dirty() after loading.
  void setMemoText(std::string_view big5, bool) override {
    text = big5;
    caret = 0;
    mm4indata1Change();  // the control tells of every change, a load too
  }
  // The limit is inclusive: a text of exactly room bytes still fits. The default, SIZE_MAX,
  // refuses nothing.
  bool canHold(std::string_view big5) override { return big5.size() <= room; }
  int memoLineCount() override { return lineCountOf(text); }
  int caretOffset() override { return caret; }
  // A number outside 1 to 30 presses button 1.
  void pressSlotButton(int n) override { pressed = n >= 1 && n <= 30 ? n : 1; }
  void showNames(const std::string& i, const std::string& o) override { ifn = i, ofn = o; }
  // The array parameter is really a pointer and carries no length, so the caller must pass four
  // strings.
  void showStatus(const std::string p[4]) override {
    for (int i = 0; i < 4; ++i) panels[i] = p[i];
  }
  void stepProgress() override { ++steps; }
  void resetProgress() override { ++resets; }
  // Answers at once, before returning, so the core can go on as if a modal dialog had closed. The
  // count lets a test prove that a question was asked, or that none was.
  void showDirtyWarning() override {
    ++questions;
    if (answer == Answer::Yes) dialog.OKBtnClick();
    if (answer == Answer::No) dialog.bn4voraiClick();
    if (answer == Answer::Cancel) dialog.CancelBtnClick();
  }
  void showMessage(const std::string& t) override { messages.push_back(t); }
  void showException(const std::string& t) override { exceptions.push_back(t); }
  // Passes the bytes through unchanged, so tests can compare messages without converting them.
  std::string utf8Of(std::string_view big5) override { return std::string(big5); }
  std::unique_ptr<LineCollation> collation() override { return std::make_unique<AsciiCollation>(); }
  // This handler and the eight below only record their command, which is how a test sees that the
  // core passed it on to the window.
  void mn4exi1Click() override { windowCommands.push_back(Command::Exit); }
  void mnUndo1Click() override { windowCommands.push_back(Command::Undo); }
  void mnRedo1Click() override { windowCommands.push_back(Command::Redo); }
  void mnCut1Click() override { windowCommands.push_back(Command::Cut); }
  void mnCopy1Click() override { windowCommands.push_back(Command::Copy); }
  void mnPaste1Click() override { windowCommands.push_back(Command::Paste); }
  void mnAll1Click() override { windowCommands.push_back(Command::SelectAll); }
  void mnCheh1Click() override { windowCommands.push_back(Command::Manual); }
  void mnAbout1Click() override { windowCommands.push_back(Command::About); }
};

// CR LF is one line end, while a lone CR or a lone LF is one of its own. So "\r\r\n" is a CR
// followed by a pair and gives two line ends, and "\n\r" also gives two because that order is no
// pair.
TEST(MemoText, LineEndsOfALoad) {
  const struct {
    const char *file, *text;
  } cases[] = {{"a b\nc d\n", "a b\r\nc d\r\n"},
               {"a\rb", "a\r\nb"},
               {"a\r\nb\r\n", "a\r\nb\r\n"},
               {"a\r\r\nb", "a\r\n\r\nb"},
               {"a\n\rb", "a\r\n\r\nb"},
               {"", ""},
               {"\n", "\r\n"},
               {"\r", "\r\n"},
               {"a\n\nb\r", "a\r\n\r\nb\r\n"}};
  for (const auto& c : cases) EXPECT_EQ(withCrLf(c.file), c.text) << c.file;
}

// The count is the number of line ends, plus one if text follows the last of them: "a\r\nb" has 1
// + 1 = 2 lines, "\r\n\r\n" has 2 + 0 = 2.
TEST(MemoText, LineCountLeavesOutAnEmptyLastLine) {
  const struct {
    const char* text;
    int lines;
  } cases[] = {{"", 0},     {"a", 1},        {"a\r\n", 1},          {"a\r\nb", 2},
               {"\r\n", 1}, {"\r\n\r\n", 2}, {"a\r\nb\r\nc\r\n", 3}};
  for (const auto& c : cases) EXPECT_EQ(lineCountOf(c.text), c.lines) << c.text;
}

TEST(MemoText, SortSplitsAtEveryLineEnd) {
  // The four line ends are CR, LF, CR LF and CR LF. The LF and the following CR are not a pair,
  // which is why an empty third line appears, and the final line end opens no fifth line.
  const auto lines = sortLines("b\ra\n\r\nc\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "b");
  EXPECT_EQ(lines[1], "a");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "c");
}

TEST(MemoText, CaretStandsBetweenCharacters) {
  // "a", 家 (Big5 AE 61), CR LF, "b": offsets 0 1 3 5 6.
  const std::string text = "a\xae\x61\r\nb";
  const struct {
    long long offset;
    size_t at;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {99, 6}};
  // Offsets outside the text are clamped, so -5 gives 0 and 99 gives 6. Those inside a unit go
  // back to its start: 2 falls in the two-byte character and gives 1, 4 falls between CR and LF
  // and gives 3. The character's second byte is also the ASCII letter "a", so a boundary cannot be
  // told from one byte alone.
  for (const auto& c : cases) EXPECT_EQ(caretBoundary(text, c.offset), c.at) << c.offset;
}

TEST(FileBytes, AFileOverTheLimitIsNoFile) {
  Install install;
  install.write("big.txt", "12345");
  std::string bytes;
  // The limit is inclusive: five bytes pass a limit of 5 and fail a limit of 4.
  EXPECT_EQ(readFileBytes("C:\\qisong\\big.txt", 5, &bytes), 0);
  EXPECT_EQ(bytes, "12345");
  EXPECT_EQ(readFileBytes("C:\\qisong\\big.txt", 4, &bytes), EFBIG);
  // The string still held "12345" from the read before, so this shows that a failed read empties
  // its output.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(readFileBytes("C:\\qisong\\none.txt", 4, &bytes), ENOENT);
}

TEST(EditorCore, FirstActivationWithoutSettings) {
  Install install;
  install.write("lkt-qs1.txt", "a b\nc d\n");
  Window window;
  window.FormActivate();
  EXPECT_EQ(window.currentSlot(), 1);
  EXPECT_EQ(window.pressed, 1);
  EXPECT_EQ(window.text, "a b\r\nc d\r\n");
  EXPECT_EQ(window.caret, 0);
  EXPECT_EQ(window.ifn, "C:\\qisong\\lkt-qs1.txt");
  EXPECT_EQ(window.ofn, "C:\\qisong\\lkt-qs1.zd");
  // The load went through setMemoText, which reports a change, so the flag must have been cleared
  // after it.
  EXPECT_FALSE(window.dirty());
  EXPECT_EQ(window.panels[0], kStatusTotal);
  EXPECT_EQ(window.panels[1], std::string("2") + kStatusLines);
  EXPECT_EQ(window.panels[2], "");
}

TEST(EditorCore, SettingsGiveSlotAndCaret) {
  Install install;
  // f is the slot and s the caret offset. Slot 25 belongs to the file lkt-ib5.txt.
  install.write("lktv4.ini", "f=25\r\ns=40\r\n");
  std::string data;
  for (int i = 0; i < 10; ++i) data += "line" + std::to_string(i) + " x\r\n";
  install.write("lkt-ib5.txt", data);
  Window window;
  window.FormActivate();
  EXPECT_EQ(window.currentSlot(), 25);
  EXPECT_EQ(window.pressed, 25);
  EXPECT_EQ(window.ifn, "C:\\qisong\\lkt-ib5.txt");
  // Each line takes 9 bytes with its CR LF, so offset 40 is 4 * 9 + 4, after "line" in the fifth
  // line. That is a character boundary, so the caret is restored exactly there.
  EXPECT_EQ(window.caret, 40);
  // Only the first activation restores.
  window.placeCaret(3);
  window.FormActivate();
  EXPECT_EQ(window.caret, 3);
}

// Yes saves and switches, No switches without saving, and the other two stay on slot 1 with the
// text still modified. The saved file has CR LF because the memo's text is written, whereas an
// untouched file keeps its lone LF.
TEST(EditorCore, SlotSwitchAnswers) {
  const struct {
    Answer answer;
    int slot;
    const char* firstFile;
    bool modified;
  } cases[] = {{Answer::Yes, 2, "xold\r\nline", false},
               {Answer::No, 2, "old\nline", false},
               {Answer::Cancel, 1, "old\nline", true},
               {Answer::CloseBox, 1, "old\nline", true}};
  for (const auto& c : cases) {
    Install install;
    install.write("lkt-qs1.txt", "old\nline");
    install.write("lkt-qs2.txt", "second");
    Window window;
    window.FormActivate();
    window.type("x");
    EXPECT_EQ(window.panels[2], kStatusModified);
    window.answer = c.answer;
    window.SpeedButtonClick(2);
    EXPECT_EQ(window.questions, 1);
    EXPECT_EQ(window.currentSlot(), c.slot);
    // The pressed button has to agree with the current slot even when the switch was refused.
    EXPECT_EQ(window.pressed, c.slot);
    EXPECT_EQ(install.read("lkt-qs1.txt"), c.firstFile);
    EXPECT_EQ(window.dirty(), c.modified);
    EXPECT_EQ(window.text, c.slot == 2 ? "second" : "xold\r\nline");
  }
}

TEST(EditorCore, UnmodifiedTextAsksNothing) {
  Install install;
  Window window;
  window.FormActivate();
  window.SpeedButtonClick(30);
  EXPECT_EQ(window.questions, 0);
  // The last slot of the ib group, 30, has a file name ending in 0, while 21 ends in 1.
  EXPECT_EQ(window.ifn, "C:\\qisong\\lkt-ib0.txt");
  EXPECT_EQ(window.ofn, "C:\\qisong\\lkt-ib0.zd");
}

TEST(EditorCore, SaveWritesTheBytesAndReportsUnencodable) {
  Install install;
  Window window;
  window.FormActivate();
  window.type("ka \xae\x61\r\nb");
  // Characters that cannot be encoded do not stop the save: the file is written and the flag
  // cleared, and the message lists them afterwards.
  window.unencodableChars = "\xc3\xa9";
  EXPECT_TRUE(window.bn4saveClick());
  EXPECT_EQ(install.read("lkt-qs1.txt"), "ka \xae\x61\r\nb");
  EXPECT_FALSE(window.dirty());
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], std::string(kUnencodable) + "\xc3\xa9");
  // The typed text is 3 + 2 + 2 + 1 = 8 bytes, so the caret is still at its end: this save does
  // not move it.
  EXPECT_EQ(window.caret, 8);
}

// Memory running out while the text is copied for a save or a build: said
// so, the file as it was, the text still in the window.
TEST(EditorCore, OutOfMemoryLosesNothing) {
  static const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, which lets both commands share
    // one table.
    void (*command)(Window& window);
  } cases[] = {{"save", [](Window& window) { EXPECT_FALSE(window.mn4save1Click()); }},
               {"build", [](Window& window) { window.Jejok(1); }}};
  for (const auto& c : cases) {
    Install install;
    install.write("lkt-qs1.txt", "ka1 old\r\n");
    Window window;
    window.FormActivate();
    window.type("new ");
    // Switched on only now, so that loading and typing succeed and the command under test is the
    // first to meet the failure.
    window.outOfMemory = true;
    c.command(window);
    window.outOfMemory = false;
    ASSERT_EQ(window.exceptions.size(), 1u);
    EXPECT_NE(window.exceptions[0].find("memory"), std::string::npos) << c.name;
    EXPECT_EQ(install.read("lkt-qs1.txt"), "ka1 old\r\n") << c.name;
    EXPECT_EQ(window.text, "new ka1 old\r\n") << c.name;
    EXPECT_TRUE(window.dirty()) << c.name;
  }
}

TEST(EditorCore, SaveWithoutInstallDirectoryFails) {
  Install install;
  // The directory goes after Install has made it, so the first activation finds no file and the
  // save cannot create one.
  std::filesystem::remove_all(install.host(""));
  Window window;
  window.FormActivate();
  window.type("kept");
  // The answer Yes starts a save before the switch. As that save fails, the switch must be given
  // up, or the typed text would be lost.
  window.answer = Answer::Yes;
  window.SpeedButtonClick(12);
  EXPECT_EQ(window.currentSlot(), 1);
  EXPECT_EQ(window.pressed, 1);
  EXPECT_TRUE(window.dirty());
  ASSERT_EQ(window.exceptions.size(), 1u);
  // Finding the text at position 0 is a test for a prefix. Whatever follows it in the message is
  // left unchecked.
  EXPECT_EQ(window.exceptions[0].rfind("Cannot create file C:\\qisong\\lkt-qs1.txt.", 0), 0u);
}

// A data file that is there but cannot be read, or is more than the memory
// the program may use can hold: said so, shown as nothing, and never
// replaced by a save.
TEST(EditorCore, UnreadableDataFileIsNeverReplaced) {
  static const struct {
    const char* name;
    bool directory;
    const char* why;
  } cases[] = {{"a directory", true, "not a file that can be read"},
               {"a table too large to hold", false, "too large for the memory"}};
  for (const auto& c : cases) {
    Install install;
    const std::string table = "ka1 \xae\x61\r\n";
    if (c.directory) {
      std::filesystem::create_directory(install.host("lkt-qs3.txt"));
    } else {
      install.write("lkt-qs3.txt", table);
    }
    Window window;
    // One byte less than the table needs: it takes 4 + 2 + 2 = 8 bytes, so the memo holds 7. The
    // empty text of slot 1 still fits, and only slot 3 is refused.
    window.room = table.size() - 1;
    window.FormActivate();
    window.SpeedButtonClick(3);
    EXPECT_EQ(window.text, "") << c.name;
    ASSERT_EQ(window.exceptions.size(), 1u);
    EXPECT_NE(window.exceptions[0].find("C:\\qisong\\lkt-qs3.txt"), std::string::npos) << c.name;
    EXPECT_NE(window.exceptions[0].find(c.why), std::string::npos) << window.exceptions[0];
    // Typing into the empty memo makes a text worth saving, so the refusal below comes from the
    // failed load and not from a lack of changes.
    window.type("new");
    EXPECT_FALSE(window.mn4save1Click()) << c.name;
    if (c.directory) {
      EXPECT_TRUE(std::filesystem::is_directory(install.host("lkt-qs3.txt")));
    } else {
      EXPECT_EQ(install.read("lkt-qs3.txt"), table);
    }
  }
}

TEST(EditorCore, BuildReportsCountAndPath) {
  Install install;
  Window window;
  window.FormActivate();
  // Three lines but two entries: the comment line steps the progress bar without being counted in
  // the report.
  window.type("a1 \xa4\x40\r\n// note\r\nb2 \xa4\x41\r\n");
  window.placeCaret(5);
  window.Jejok(1);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], std::string(kReportCount) + "2" + kReportEntries + kReportDone +
                                    "C:\\qisong\\lkt-qs1.zd");
  EXPECT_EQ(window.steps, 3);
  EXPECT_EQ(window.resets, 1);
  EXPECT_EQ(window.caret, 5);
  EXPECT_TRUE(window.dirty());  // the build does not touch the flag
  EXPECT_NE(install.read("lkt-qs1.zd"), "<missing>");
  // The start of the dictionary names its group: "dqs" for a qs slot here, "dib" for an ib slot in
  // the test of the empty text.
  EXPECT_NE(install.read("lkt-qs1.zd").substr(0, 16).find("dqs"), std::string::npos);
  // F5 saves first and reports nothing.
  window.mn4sj1Click();
  EXPECT_EQ(window.messages.size(), 1u);
  EXPECT_FALSE(window.dirty());
}

// A table whose entries the builder cannot all store (more than a build
// may hold, or memory running out on the way) is never written short of
// them: the old dictionary stays, and the user is told.
TEST(EditorCore, ABuildThatCannotHoldEveryEntryWritesNothing) {
  Install install;
  install.write("lkt-qs1.zd", "old");
  Window window;
  window.FormActivate();
  std::string text;
  for (int i = 0; i < 200; ++i) text += "ka" + std::to_string(i) + " \xa4\x40\r\n";
  window.type(text);
  // The limit is in bytes and leaves room for about 100 entries, half of the 200 typed above.
  ZdLimitTable(100 * static_cast<long long>(sizeof(wlkt1_) + 10));
  window.Jejok(1);
  // The limit outlives this window, so it is put back before the first assertion that can leave
  // the test; otherwise later builds would run under the small limit.
  ZdLimitTable(kMaxTableBytes);
  ASSERT_EQ(window.exceptions.size(), 1u);
  EXPECT_EQ(window.exceptions[0], kBuildTooLarge);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(install.read("lkt-qs1.zd"), "old");
  // The progress bar is reset after a failed build as well.
  EXPECT_EQ(window.resets, 1);
}

TEST(EditorCore, EmptyTextBuildsNoEntries) {
  Install install;
  Window window;
  window.FormActivate();
  window.SpeedButtonClick(21);
  window.Jejok(1);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].rfind(std::string(kReportCount) + "0" + kReportEntries, 0), 0u);
  EXPECT_NE(install.read("lkt-ib1.zd").substr(0, 16).find("dib"), std::string::npos);
}

TEST(EditorCore, IncludedLinesStepTheBar) {
  Install install;
  std::string included;
  for (int i = 0; i < 3000; ++i) included.append("k").append(std::to_string(i)).append(" x\r\n");
  install.write("more.txt", included);
  Window window;
  window.FormActivate();
  window.type("#include C:\\qisong\\more.txt");
  window.Jejok(1);
  // The 3000 lines of the included file and the line that includes them each give one step.
  EXPECT_EQ(window.steps, 3001);
  EXPECT_EQ(window.messages.at(0).rfind(std::string(kReportCount) + "3000", 0), 0u);
}

// The order of the platform's sorted string list: each line inserted before
// the first one that compares greater than or equal to it.
std::vector<std::string_view> insertionOrder(const std::vector<std::string_view>& lines) {
  AsciiCollation collation;
  std::vector<int> order;
  for (int added = 0; added < static_cast<int>(lines.size()); ++added) {
    collation.add(lines[added]);
    const auto less = [&](int existing) {
      // Empty lines are placed without asking the collation: they come before all others, and a
      // new one goes before the empty ones already there.
      if (lines[existing].empty() || lines[added].empty())
        return lines[existing].empty() && !lines[added].empty();
      return collation.compare(existing, added) < 0;
    };
    // The binary search is valid because order is sorted after every insertion, so the existing
    // lines that are less all stand at its front.
    order.insert(std::partition_point(order.begin(), order.end(), less), added);
  }
  std::vector<std::string_view> sorted;
  for (const int index : order) sorted.push_back(lines[index]);
  return sorted;
}

// The seed is fixed, so a failing round comes back on the next run with the same standard library.
TEST(SortedLines, OrderAsTheInsertion) {
  // Short lines of few letters in both cases: many equal, many empty.
  std::mt19937 random(8000);
  std::uniform_int_distribution<int> length(0, 3), letter(0, 5);
  for (const int count : {0, 1, 2, 5, 50, 500, 8000}) {
    for (int round = 0; round < (count < 50 ? 30 : 2); ++round) {
      std::vector<std::string> text;
      for (int i = 0; i < count; ++i) {
        std::string line;
        for (int n = length(random); n > 0; --n) line += "aAbBcC"[letter(random)];
        text.push_back(line);
      }
      // The views are taken once text is complete, since a growing vector moves its strings and
      // short ones keep their letters inside the string object.
      const std::vector<std::string_view> lines(text.begin(), text.end());
      // Each round needs a new collation, because its indexes count from the first line ever
      // added.
      AsciiCollation collation;
      // Comparing inside EXPECT_TRUE makes a failure print the count and round instead of two
      // lists of up to 8000 lines.
      EXPECT_TRUE(sortedLines(lines, collation) == insertionOrder(lines)) << count << " " << round;
    }
  }
}

TEST(EditorCore, SortKeepsLaterOfEqualLinesFirst) {
  Install install;
  Window window;
  window.FormActivate();
  window.type("abc 1\r\nb\r\n\r\nABC 1\r\na");
  // Typing set the flag, so it is cleared here to show that the sort sets it again.
  window.SetDirty(false);
  window.placeCaret(2);
  window.bnSort1Click();
  // The empty line comes first, and "ABC 1" stands before its equal "abc 1" because it was added
  // later. The last line, "a", had no line end and gains one.
  EXPECT_EQ(window.text, "\r\na\r\nABC 1\r\nabc 1\r\nb\r\n");
  EXPECT_TRUE(window.dirty());
  EXPECT_EQ(window.caret, 2);
}

TEST(EditorCore, SortRefusesMoreThan8000Lines) {
  Install install;
  for (const int lines : {8000, 8001}) {
    Window window;
    window.FormActivate();
    std::string text;
    // Counting down gives a text that is not in order, so a sort that runs must change it. The
    // final line end adds no line, so the counts are exactly 8000 and 8001.
    for (int i = lines; i > 0; --i) text += std::to_string(i) + "\r\n";
    window.type(text);
    window.bnSort1Click();
    EXPECT_EQ(window.messages.size(), lines > kSortLimit ? 1u : 0u) << lines;
    EXPECT_EQ(window.text == text, lines > kSortLimit) << lines;
  }
}

TEST(EditorCore, CloseWritesTheSettings) {
  Install install;
  install.write("lktv4.ini", "x=hello\r\nfree line\r\nf=3\r\n");
  Window window;
  window.FormActivate();
  window.SpeedButtonClick(21);
  window.type(std::string(57, 'a'));
  // Without this, closing would ask, and the default answer, Cancel, would refuse the close.
  window.SetDirty(false);
  EXPECT_TRUE(window.FormCloseQuery());
  // The settings are written anew rather than edited: the unknown key and the free line are gone,
  // and f and s hold the new slot and the caret after 57 letters.
  EXPECT_EQ(install.read("lktv4.ini"), std::string(kSettingsComment) + "\r\nf=21\r\ns=57\r\n");
}

TEST(EditorCore, CloseCancelledKeepsEverything) {
  Install install;
  Window window;
  window.FormActivate();
  window.type("x");
  window.answer = Answer::Cancel;
  EXPECT_FALSE(window.FormCloseQuery());
  EXPECT_EQ(install.read("lktv4.ini"), "<missing>");
  window.answer = Answer::No;
  EXPECT_TRUE(window.FormCloseQuery());
  EXPECT_EQ(install.read("lkt-qs1.txt"), "<missing>");
  // Answering No drops the text but still writes the settings, with the caret at 1 after the typed
  // "x".
  EXPECT_EQ(install.read("lktv4.ini"), std::string(kSettingsComment) + "\r\nf=1\r\ns=1\r\n");
}

TEST(EditorCore, ContactLinesAreTheInstallationsOrOurs) {
  Install install;
  // The conversion is the caller's to supply, so this one returns the bytes as they are.
  const auto same = [](std::string_view b) { return std::string(b); };
  EXPECT_EQ(contactLines('C', same)[0], "本程式 由 青松輸入法 提供");
  // The line ends are mixed on purpose: CR LF, LF and CR must each end one line.
  install.write("lktv410-contact.txt", "one\r\ntwo\nthree\rfour\r\nfive");
  const auto lines = contactLines('C', same);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "three");
  EXPECT_EQ(lines[3], "four");
}

// Every button and menu item of the main window's description does what
// its caption says: the core's commands here, the window's own passed on.
TEST(EditorCore, TheMainWindowsCommandsReachTheirHandlers) {
  std::vector<std::pair<std::string, Command>> commands;
  for (const Control& control : kMainForm.controls)
    if (control.kind == Kind::Button) commands.emplace_back(control.name, control.command);
  for (const Menu& menu : kMainForm.menus)
    for (const MenuItem& item : menu.items)
      if (item.caption) commands.emplace_back(item.name, item.command);
  // Guards against an empty or shortened list, with which the loop below would pass while checking
  // little or nothing. Items without a caption are not counted.
  ASSERT_EQ(commands.size(), 3u + 12u);
  for (const auto& [name, command] : commands) {
    // A new directory for each command, so that files saved or built by one are not taken for the
    // work of the next.
    Install install;
    Window window;
    window.FormActivate();
    // The lines are out of order and are valid entries, so a save, a build and a sort each leave a
    // trace that can be told apart.
    window.type("b2 \xa4\x41\r\na1 \xa4\x40\r\n");
    window.run(command);
    const bool saved = install.read("lkt-qs1.txt") != "<missing>";
    const bool built = install.read("lkt-qs1.zd") != "<missing>";
    const bool sorted = window.text == "a1 \xa4\x40\r\nb2 \xa4\x41\r\n";
    // The combined case has to come first, or a command that does both would be reported as a save
    // alone.
    const std::string what = saved && built                      ? "save+build"
                             : saved                             ? "save"
                             : built                             ? "build"
                             : sorted                            ? "sort"
                             : window.windowCommands.size() == 1 ? "window"
                                                                 : "nothing";
    const std::string wanted = command == Command::SaveAndBuild ? "save+build"
                               : command == Command::Save || command == Command::SaveKeepingCaret
                                   ? "save"
                               : command == Command::Build ? "build"
                               : command == Command::Sort  ? "sort"
                                                           : "window";
    EXPECT_EQ(what, wanted) << name;
    if (what == "window") {
      // The kind "window" alone would let Cut pass for Copy, so the recorded command itself is
      // compared.
      EXPECT_EQ(window.windowCommands[0], command) << name;
    }
  }
}

// What each front-end relies on when it draws the descriptions.
TEST(FormDescriptions, NamesAreUniqueAndPlacesInsideTheirForm) {
  for (const Form* form : {&kMainForm, &kDirtyForm, &kMessageForm, &kAboutForm, &kManualForm}) {
    std::set<std::string> names;
    for (const Control& control : form->controls) {
      EXPECT_TRUE(names.insert(control.name).second) << form->name << " " << control.name;
      // A block of slot buttons is one control in the description, so its last button is checked
      // in place of the control's own rectangle.
      const Place p =
          control.kind == Kind::SlotButtons ? slotButtonPlace(control, kSlotCount) : control.place;
      EXPECT_LE(p.left + p.width, form->place.width) << form->name << " " << control.name;
      EXPECT_LE(p.top + p.height, form->place.height) << form->name << " " << control.name;
      if (control.kind == Kind::Button) {
        EXPECT_NE(control.command, Command::None) << control.name;
      }
    }
    for (const Menu& menu : form->menus)
      for (const MenuItem& item : menu.items) {
        // Menu items share the set with the controls, so a name may not be used for both within
        // one form.
        EXPECT_TRUE(names.insert(item.name).second) << form->name << " " << item.name;
        if (item.caption) {
          EXPECT_NE(item.command, Command::None) << item.name;
        }
      }
    // An unknown name gives a null pointer, which callers have to expect.
    EXPECT_EQ(controlNamed(*form, "nothing"), nullptr);
  }
  EXPECT_EQ(controlNamed(kMainForm, "bn4save")->command, Command::SaveKeepingCaret);
  // The std::string on the right makes this compare the letters and not two pointers.
  EXPECT_EQ(menuItemNamed(kMainForm, "mnRedo1")->keys[1], std::string("Ctrl+Shift+Z"));
  const Control& buttons = *controlNamed(kMainForm, "SpeedButton");
  EXPECT_EQ(slotButtonPlace(buttons, 30).left, 232);
  EXPECT_EQ(slotButtonPlace(buttons, 30).top, 56);
  // The caption is the last digit of the slot number, so 10 shows as 0.
  EXPECT_EQ(slotButtonCaption(10), '0');
}

}  // namespace
