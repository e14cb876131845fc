// SPDX-License-Identifier: LGPL-2.1-or-later
// The engine's core without a daemon: the flag shared without the library,
// and when the dictionaries are looked at again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ime/altrelease.h"
#include "ime/composer.h"
#include "ime/dictionaries.h"
#include "ime/imelog.h"
#include "ime/keysyms.h"
#include "ime/settingsfile.h"
#include "platform/files.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/failingalloc.h"
#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Whether this process has a flag library mapped.
bool mapsFlagLibrary() {
  // A line of this file ends with the path of what is mapped, so the suffix is enough to find the
  // library under the name the tests copy it to. The length test comes first because size() - 4
  // would wrap round on a shorter line.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() > 4 && line.compare(line.size() - 4, 4, ".dll") == 0) return true;
  return false;
}

// Gives a test its own folder tree for dictionaries, system directory and runtime files, and the
// two helpers that most tests here are made of: build() puts a dictionary in place and
// candidates() shows what the engine now offers for a key.
class ImeCore : public testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the caller's environment could name another system directory than the
    // one made below.
    unsetenv("QISONG_SYSTEM_DIR");
    system_ = dir_.path() + "/drives/c/WINDOWS/SYSTEM32";
    std::filesystem::create_directories(system_);
    dir_.qisong();
  }
  // A second call with the same name replaces the dictionary, which is how the tests make a file
  // change under a running engine. A failed ASSERT leaves only this helper, and the calling test
  // runs on.
  void build(const std::string& name,
             const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string bytes = zdOf(entries);
    const std::string path = dir_.qisong() + "/" + name;
    ASSERT_TRUE(replaceFileWith(path.c_str(), bytes.data(), static_cast<unsigned>(bytes.size())));
  }
  // Types into a composer made for this one call, so nothing is committed and no state stays
  // behind. The result is the Big5 text in the order offered, which shows what the dictionaries
  // hold at this moment without asking them to look at their files.
  std::vector<std::string> candidates(Dictionaries& d, const std::string& typed) {
    Composer composer(d);
    for (char c : typed) composer.key(Composer::Key::Byte, c);
    std::vector<std::string> out;
    for (const Candidate& c : composer.candidates()) out.push_back(c.big5);
    return out;
  }
  // Has to stand before runtime_, which is built from it; members are destroyed in reverse, so the
  // folder also outlives its user.
  TempDir dir_;
  RuntimeDir runtime_{dir_};
  std::string system_;
};

// The engine shares the flag through its page alone: whatever lies in the
// system directory as qs32zd.dll, the flag is there and the library is never
// mapped into the engine's process.
TEST_F(ImeCore, TheFlagNeedsNoLibraryAndNeverLoadsOne) {
  // A source that does not exist on this machine is skipped in the loop, and its row then runs
  // like the one with no library.
  static const struct {
    const char* name;
    std::string source;  // copied as qs32zd.dll; "" for none, "text" for text
  } cases[] = {
      {"no library", ""},
      {"not a library", "text"},
      {"a library without the two ordinals", "/lib/x86_64-linux-gnu/libm.so.6"},
      {"the real library", QS32ZD_PATH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = system_ + "/qs32zd.dll";
    // copy_file fails when the target exists, so the file of the row before has to go first.
    std::filesystem::remove(target);
    if (c.source == "text")
      writeFile(target, "MZ not a library");
    else if (!c.source.empty() && std::filesystem::exists(c.source))
      std::filesystem::copy_file(c.source, target);
    // Made only after the file is in place, because the flag is bound as part of the construction.
    Dictionaries dictionaries;
    EXPECT_TRUE(dictionaries.flag().bound());
    // Gaining focus is a second occasion on which a library could be brought in, so the maps are
    // read after it.
    dictionaries.focusIn();
    EXPECT_FALSE(mapsFlagLibrary());
  }
}

// A page that cannot be shared (here a link in the section file's place)
// leaves the flag unbound: it would hear of no build.
TEST_F(ImeCore, AFlagThatCannotBeSharedIsUnbound) {
  ASSERT_EQ(symlink("/dev/null", (runtime_.path() + "/qs32zd.shared").c_str()), 0);
  ChangeFlag flag;
  EXPECT_FALSE(flag.bound());
  // An unbound flag answers as not raised, so a caller can ask without testing bound() first.
  EXPECT_FALSE(flag.takeRaised());
  unlink((runtime_.path() + "/qs32zd.shared").c_str());
  // bind() may be tried again on the same object: with the link gone, the flag binds without being
  // made anew.
  EXPECT_TRUE(flag.bind());
}

// The library in another process raises the flag, as the editor does; the
// engine, which never loads it, sees the raise and lowers it before the
// reload.
TEST_F(ImeCore, TheFlagIsLoweredBeforeTheReload) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  Dictionaries dictionaries;
  Child editor(FLAGCLIENT_PATH, {QS32ZD_PATH});
  // Waiting for this line makes sure that the other process has the library loaded before the test
  // goes on.
  ASSERT_EQ(editor.receive(), "loaded 0");
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});

  build("lkt-qs1.zd", {{"ka", "B"}});
  dictionaries.beforeKey();  // no flag: the file is not looked at
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});

  // The editor's build raises the flag: the next key reloads and lowers it.
  editor.send("set 1");
  // The answer has to be read before the next key. Without it, beforeKey() could run ahead of the
  // other process and find the flag still down.
  ASSERT_EQ(editor.receive(), "1");
  dictionaries.beforeKey();
  // Asked of the other process, so that the lowering is seen in the shared page and not just in
  // this object.
  editor.send("get");
  EXPECT_EQ(editor.receive(), "0");
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"B"});
  EXPECT_FALSE(mapsFlagLibrary());
}

// beforeKey() goes by the flag alone, which keeps a key press cheap, while focusIn() looks at the
// files themselves. A dictionary replaced without a raised flag is therefore picked up at the next
// focus and not at the next key.
TEST_F(ImeCore, FocusInNoticesChangedFilesThatRaisedNoFlag) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  Dictionaries dictionaries;
  build("lkt-qs1.zd", {{"ka", "B"}});
  build("lkt-qs2.zd", {{"ka", "C"}});
  dictionaries.beforeKey();
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});
  // generation() steps when dictionaries are taken in, so comparing it tells a reload from a look
  // that found nothing.
  const uint64_t before = dictionaries.generation();
  dictionaries.focusIn();
  EXPECT_EQ(candidates(dictionaries, "ka"), (std::vector<std::string>{"B", "C"}));
  // Two files changed, one replaced and one new, yet a single look takes in both, so the step is
  // one and not two.
  EXPECT_EQ(dictionaries.generation(), before + 1);
  dictionaries.focusIn();  // nothing changed: nothing read
  EXPECT_EQ(dictionaries.generation(), before + 1);
}

// In the daemon the files are read on the loading thread and swapped in
// between keys; what they give is what reading them at once gives.
TEST_F(ImeCore, LoadingInTheBackgroundFindsTheSame) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  build("lkt-ib1.zd", {{"9a", "B"}});
  Dictionaries dictionaries(SlotSet::defaultInstallDir(), Dictionaries::Loading::InBackground);
  // settle() waits for the loading thread and for the swap. Asking for candidates before it could
  // still meet the empty set that the object starts with.
  ASSERT_TRUE(dictionaries.settle());
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});
  // The only key built here that begins with 9 is 9a in the second file, so this answer shows that
  // its index was swapped in too.
  EXPECT_TRUE(dictionaries.beginsSomeKey('9'));
  const uint64_t before = dictionaries.generation();
  // A large dictionary replaced by a small one: its memory goes.
  std::vector<std::pair<std::string, std::string>> many;
  // Twenty thousand entries make this dictionary outweigh the others, so that the comparison of
  // memory further down has a wide margin.
  for (int i = 0; i < 20000; ++i) many.push_back({"k" + std::to_string(i), "C"});
  build("lkt-qs2.zd", many);
  dictionaries.focusIn();
  ASSERT_TRUE(dictionaries.settle());
  const size_t large = dictionaries.slots().memoryBytes();
  build("lkt-qs2.zd", {{"ka", "D"}});
  // A file that is gone counts as a change as well: after the next look its entries are out and 9
  // begins no key.
  unlink((dir_.qisong() + "/lkt-ib1.zd").c_str());
  dictionaries.focusIn();
  ASSERT_TRUE(dictionaries.settle());
  EXPECT_EQ(candidates(dictionaries, "ka"), (std::vector<std::string>{"A", "D"}));
  EXPECT_FALSE(dictionaries.beginsSomeKey('9'));
  // The replaced set has to be released and not merely put aside; a quarter of the former size
  // leaves room for allocators that round up.
  EXPECT_LT(dictionaries.slots().memoryBytes() * 4, large);
  // Two looks found changes, one when the large file came and one when it was replaced and the
  // other removed.
  EXPECT_EQ(dictionaries.generation(), before + 2);
  dictionaries.focusIn();  // nothing changed: nothing taken in
  ASSERT_TRUE(dictionaries.settle());
  EXPECT_EQ(dictionaries.generation(), before + 2);
}

// Memory running out on the loading threads: the input method goes on
// with the dictionaries it has, says so in its log, and the next look
// brings the new ones in.
TEST_F(ImeCore, ABackgroundLoadThatRunsOutOfMemoryKeepsWhatIsIn) {
  build("lkt-qs1.zd", {{"ka", "A"}});
  // Static, so that the sink below can reach it without a capture. It outlives the test for that
  // reason and is emptied first, in case the test is run repeatedly.
  static std::vector<std::string> log;
  log.clear();
  setImeLogSink([](std::string_view line) {
    if (line.find("reread") != std::string_view::npos) log.emplace_back(line);
  });
  // Takes the sink away on leaving the test, also when an ASSERT returns early. It is declared
  // before the dictionaries and so destroyed after them, which keeps the sink in place while their
  // threads finish.
  struct Restore {
    ~Restore() { setImeLogSink(nullptr); }
  } restore;
  Dictionaries dictionaries(SlotSet::defaultInstallDir(), Dictionaries::Loading::InBackground);
  ASSERT_TRUE(dictionaries.settle());
  std::vector<std::pair<std::string, std::string>> many{{"ka", "B"}};
  // The keys and outputs of one such file come to 22,893 bytes, more than the 16384 given to
  // FailingAllocations below, so loading it calls for large blocks.
  for (int i = 0; i < 4000; ++i) many.push_back({"k" + std::to_string(i), "C"});
  build("lkt-qs1.zd", many);
  // With an empty folder the slot's path is a slash and the file name; substr(1) drops the slash,
  // since build() adds the folder itself.
  for (int n = 2; n <= 8; ++n) build(SlotSet::slotPath("", n).substr(1), many);
  {
    // Lives only for this block and spares the test's own thread. The second look, after the
    // block, has its memory again.
    const FailingAllocations failing(16384, FailingAllocations::On::OtherThreads);
    dictionaries.focusIn();
    ASSERT_TRUE(dictionaries.settle());
  }
  // The failed load has to leave the old set whole: neither the new phrase nor an empty list may
  // show.
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"A"});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "the dictionaries could not be reread (out of memory); those in are kept");
  // No file changed since the failed look, so this one reads them only if the failure did not mark
  // them as seen.
  dictionaries.focusIn();
  ASSERT_TRUE(dictionaries.settle());
  EXPECT_EQ(candidates(dictionaries, "ka"), std::vector<std::string>{"B"});
  // Still one line: the load that succeeded adds no complaint.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ImeCore, OnlyBytesThatBeginSomeKeyStartAComposition) {
  build("lkt-ib1.zd", {{"-x", "A"}, {"9a", "B"}});
  Dictionaries dictionaries;
  Composer composer(dictionaries);
  // Neither key built here begins with k, yet the letter starts a composition, while 1 does not.
  // Digits and punctuation need a loaded key that begins with them: '-' has -x and 9 has 9a.
  static const struct {
    char byte;
    bool starts;
  } cases[] = {{'-', true}, {'9', true}, {'k', true}, {'Z', false}, {'1', false}, {'~', false}};
  for (const auto& c : cases) {
    composer.key(Composer::Key::Byte, c.byte);
    EXPECT_EQ(composer.composing(), c.starts) << c.byte;
    // Ends the composition that a row may have begun, as the next byte would otherwise extend it
    // instead of starting one.
    composer.reset();
  }
  // Other keys start nothing.
  for (Composer::Key key : {Composer::Key::Space, Composer::Key::Enter, Composer::Key::Backspace,
                            Composer::Key::Select, Composer::Key::Other})
    EXPECT_FALSE(composer.key(key, 1).taken);
}

// One key of a typing case: what a frontend hands the core.
struct Step {
  Composer::Key key;
  // For a byte or a keypad digit this is the character itself, for a Shift press or release it
  // tells which Shift; the other keys leave it at 0.
  int value = 0;
  unsigned modifiers = 0;
};

using K = Composer::Key;

// Turns text into the keys that would type it: a blank becomes Key::Space, and a capital carries
// the Shift modifier as a keyboard would send it. "zz T" gives the bytes z and z, then Space, then
// T with kShift. Punctuation gets no Shift, also where a keyboard would need it.
std::vector<Step> bytes(const std::string& text) {
  std::vector<Step> steps;
  for (char c : text) {
    if (c == ' ')
      steps.push_back({K::Space});
    else
      steps.push_back({K::Byte, c, (c >= 'A' && c <= 'Z') ? Composer::kShift : 0u});
  }
  return steps;
}

// Lets a row be written as one sum, read from left to right. The left side is taken by value and
// extended, so neither operand of the caller changes.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Step> step(K key, int value = 0, unsigned modifiers = 0) {
  return {{key, value, modifiers}};
}
// Only the byte with its modifiers, without the press of the modifier key itself; a row that wants
// this too adds K::Modifier.
std::vector<Step> chord(unsigned modifiers, char c) { return step(K::Byte, c, modifiers); }
// Takes the character, so '5' and not 5.
std::vector<Step> keypad(char digit, unsigned modifiers = 0) {
  return step(K::KeypadDigit, digit, modifiers);
}
std::vector<Step> times(int n, K key) {
  std::vector<Step> steps;
  for (int i = 0; i < n; ++i) steps.push_back({key});
  return steps;
}
// Press and release of the same Shift with nothing between them, which is what the composer reads
// as the Latin switch.
std::vector<Step> shiftTap(int side = 1) {
  return step(K::ShiftPress, side) + step(K::ShiftRelease, side);
}

// What a document receives: the commits, and each key the core did not
// take as the program would see it ("<C-a>" for a chord, "<key>" for the rest).
std::string typeInto(Composer& composer, const std::vector<Step>& steps) {
  // Plays the client's part. Text that the composer commits goes into the document before the key
  // that caused it, so "taioanT" gives the candidate and then T when the composer hands the T
  // back.
  std::string document;
  for (const Step& s : steps) {
    const Composer::Outcome outcome = composer.key(s.key, s.value, s.modifiers);
    if (outcome.commit) document += outcome.text;
    // Shift and the other modifiers put nothing into a document, taken or not; without this they
    // would show up as "<key>".
    if (outcome.taken || s.key == K::ShiftPress || s.key == K::ShiftRelease || s.key == K::Modifier)
      continue;
    // Shift alone still makes a plain character, so T with kShift adds "T", while a with kControl
    // adds "<C-a>". A keypad digit with Alt or Control that is handed back falls through to
    // "<key>".
    if ((s.key == K::Byte || s.key == K::KeypadDigit) && !(s.modifiers & ~Composer::kShift))
      document += static_cast<char>(s.value);
    else if (s.key == K::Byte)
      document += std::string("<") + ((s.modifiers & Composer::kControl) ? "C-" : "A-") +
                  static_cast<char>(s.value) + ">";
    else if (s.key == K::Space)
      document += ' ';
    else
      document += "<key>";
  }
  return document;
}

// What goes into the dictionaries is Big5, two bytes to a character; the commits are compared with
// UTF-8 literals, so the rows below also cover the conversion.
const std::string kTaiwan = "\xa5\x78\xc6\x57";   // 台灣
const std::string kTaiwan2 = "\xbb\x4f\xc6\x57";  // 臺灣
const std::string kToday = "\xa4\xb5\xa4\xe9";    // 今日
const std::string kPine = "\xab\x43\xaa\x51";     // 青松

// Adds a fixed set of dictionaries. Two files share the key tai5-oan5 with different outputs, so
// that there is an order and a second choice; the third has keys beginning with digits and
// punctuation, which compete with plain typing.
class Typing : public ImeCore {
 protected:
  void SetUp() override {
    // Has to come first: the folders that build() writes into belong to the base fixture.
    ImeCore::SetUp();
    build("lkt-qs1.zd", {{"tai5-oan5", kTaiwan}, {"tai5-gi2", "\xa5\x78\xbb\x79"}});
    build("lkt-qs2.zd", {{"tai5-oan5", kTaiwan2}, {"thian1-sim1", "\xa4\xd1\xa4\xdf"}});
    // 2day and 1st make the digits 2 and 1 able to start a composition, and 88 is a key of digits
    // alone. The rows on numbers depend on these entries.
    build("lkt-ib1.zd", {{"2day", kToday},
                         {";;", kPine},
                         {"1st", "\xa4\x40"},
                         {"-ok", kPine},
                         {"88", "\xab\x43"}});  // 青
  }
};

// Each row is typed from the beginning and judged by the whole document. For "taioan", Next and T,
// the typed letters match tai5-oan5 without tones or hyphen, Next moves the highlight from 台灣 to
// 臺灣, and T commits it and is handed back, which gives "臺灣T".
TEST_F(Typing, WhatADocumentReceives) {
  using S = ImeSettings;
  static const struct {
    const char* name;
    std::vector<Step> steps;
    std::string document;
    // Null keeps the default settings; otherwise the function changes one of them before the
    // composer is made.
    void (*set)(ImeSettings&) = nullptr;
  } cases[] = {
      // Numbers, with keys that begin with a digit loaded.
      {"a number is no phrase", bytes("2024 "), "2024 "},
      {"a number and a word", bytes("20 apples "), "20 apples "},
      {"a lone digit that begins a key stays a digit", bytes("2 apples "), "2 apples "},
      {"so do digits in a row", bytes("2") + bytes("1") + bytes(" "), "21 "},
      {"a number's completion taken when chosen", bytes("2") + chord(Composer::kAlt, '1'), "今日"},
      {"or when the highlight was moved to it", bytes("2") + step(K::Next) + bytes(" "), "今日"},
      {"a number equal to a key is its phrase", bytes("88 "), "青"},
      {"a digit-led key still found", bytes("2day "), "今日"},
      {"a digit no key begins with", bytes("5"), "5"},
      {"punctuation after a number", bytes("2,"), "2，"},
      {"Enter after a number reaches the program", bytes("123") + step(K::Enter), "123<key>"},
      {"so does Tab", bytes("12") + step(K::Tab), "12<key>"},
      {"Enter after a word does not", bytes("zz") + step(K::Enter), "zz"},
      // The keypad's digits are digits, as in the table engine.
      {"a keypad digit alone is the program's", keypad('5'), "5"},
      {"a keypad digit commits the candidate and follows it", bytes("taioan") + keypad('5'),
       "台灣5"},
      {"and the typed text of a number", bytes("12") + keypad('3'), "123"},
      {"Alt with a keypad digit chooses", bytes("taioan") + keypad('2', Composer::kAlt), "臺灣"},
      {"Num Lock pressed mid-key keeps the composition",
       bytes("tai") + step(K::Modifier) + bytes("5") + step(K::Modifier) + bytes("oan "), "台灣"},
      // Tab and capitals end a composition as a candidate.
      {"Tab commits the highlighted candidate", bytes("taioan") + step(K::Tab), "台灣"},
      {"Tab after a word with no candidate", bytes("zz") + step(K::Tab), "zz"},
      {"Tab alone is the program's", step(K::Tab), "<key>"},
      {"Shift+letter commits the candidate, then the capital", bytes("taioanT"), "台灣T"},
      {"after the highlight moved", bytes("taioan") + step(K::Next) + bytes("T"), "臺灣T"},
      {"a capital after a word with no candidate", bytes("zzT"), "zzT"},
      // Editing the typed key.
      {"a byte goes in at the caret", bytes("taoan") + times(3, K::Left) + bytes("i "), "台灣"},
      {"Home and Delete", bytes("xtaioan") + step(K::Home) + step(K::Delete) + bytes(" "), "台灣"},
      {"Backspace takes the byte before the caret",
       bytes("taiioan") + times(3, K::Left) + step(K::Backspace) + bytes(" "), "台灣"},
      {"End goes back to the end", bytes("taioa") + step(K::Home) + step(K::End) + bytes("n "),
       "台灣"},
      {"Right stops at the end", bytes("taioa") + step(K::Left) + times(3, K::Right) + bytes("n "),
       "台灣"},
      {"Left stops at the start", bytes("aioan") + times(9, K::Left) + bytes("t "), "台灣"},
      {"Backspace at the start takes nothing",
       bytes("taioan") + step(K::Home) + step(K::Backspace) + bytes(" "), "台灣"},
      {"Delete at the end takes nothing", bytes("taioan") + step(K::Delete) + bytes(" "), "台灣"},
      {"Delete of the only byte ends the composition",
       bytes("t") + step(K::Home) + step(K::Delete) + bytes(" "), " "},
      {"a byte some key goes on with, inside", bytes(";") + step(K::Home) + bytes("; "), "青松"},
      {"the editing keys are the program's outside a composition",
       step(K::Left) + step(K::Home) + step(K::Delete), "<key><key><key>"},
      // Shortcuts while composing commit the typed text and reach the program.
      {"a function key", bytes("123") + step(K::Other), "123<key>"},
      {"Control+a", bytes("taioan") + chord(Composer::kControl, 'a'), "taioan<C-a>"},
      {"Control+c", bytes("tai") + chord(Composer::kControl, 'c'), "tai<C-c>"},
      {"Alt+f", bytes("tai") + chord(Composer::kAlt, 'f'), "tai<A-f>"},
      {"Alt+2 chooses", bytes("taioan") + chord(Composer::kAlt, '2'), "臺灣"},
      {"Alt+2 outside a composition is the program's", chord(Composer::kAlt, '2'), "<A-2>"},
      {"Control+2 is a shortcut", bytes("taioan") + chord(Composer::kControl, '2'), "taioan<C-2>"},
      {"a modifier pressed alone keeps the composition",
       bytes("taioan") + step(K::Modifier) + chord(Composer::kAlt, '2'), "臺灣"},
      // Punctuation.
      {"after a key", bytes("taioan,"), "台灣，"},
      {"after the highlight moved", bytes("taioan") + step(K::Next) + bytes("."), "臺灣。"},
      {"alone", bytes(",.?!"), "，。？！"},
      {"after a word with no candidate", bytes("zz;"), "zz；"},
      {"a byte some key goes on with extends it", bytes(";; "), "青松"},
      {"a hyphen that goes on with a key", bytes("tai-oan "), "台灣"},
      {"a hyphen that goes on with none", bytes("taioan-"), "台灣-"},
      {"Control+period switches to half-width", chord(Composer::kControl, '.') + bytes("taioan,,"),
       "台灣,,"},
      {"and back", chord(Composer::kControl, '.') + chord(Composer::kControl, '.') + bytes(","),
       "，"},
      {"half-width by the setting", bytes("taioan,"), "台灣,", [](S& s) { s.fullWidth = false; }},
      // English.
      {"words and spaces", bytes("hello world "), "hello world "},
      {"Space on the start of a key takes its first completion", bytes("tai "), "台灣"},
      {"Enter keeps such a word", bytes("tai") + step(K::Enter) + bytes(" "), "tai "},
      {"a capital no key begins with goes to the program", bytes("Taiwan") + step(K::Enter),
       "Taiwan"},
      {"Shift pressed and released alone: Latin", shiftTap() + bytes("taioan "), "taioan "},
      {"and again: back", shiftTap() + shiftTap(2) + bytes("taioan "), "台灣"},
      {"mid-composition it commits the typed text", bytes("tai") + shiftTap() + bytes("oan"),
       "taioan"},
      {"Shift with a key between is no switch",
       step(K::ShiftPress, 1) + chord(Composer::kShift, 'T') + step(K::ShiftRelease, 1) +
           bytes("taioan "),
       "T台灣"},
      {"only the Shift the setting names", shiftTap(2) + bytes("taioan "), "台灣",
       [](S& s) { s.latinKey = S::LatinKey::LeftShift; }},
      {"no Shift switches when set so", shiftTap(1) + bytes("taioan "), "台灣",
       [](S& s) { s.latinKey = S::LatinKey::None; }},
      // Settings.
      {"Control as the chooser", bytes("taioan") + chord(Composer::kControl, '2'), "臺灣",
       [](S& s) { s.chooser = S::Chooser::Control; }},
      {"Alt then is a shortcut", bytes("taioan") + chord(Composer::kAlt, '2'), "taioan<A-2>",
       [](S& s) { s.chooser = S::Chooser::Control; }},
      {"a page of one", bytes("taioan") + step(K::NextPage) + bytes(" "), "臺灣",
       [](S& s) { s.pageSize = 1; }},
      {"past the page is swallowed", bytes("taioan") + chord(Composer::kAlt, '2') + bytes(" "),
       "台灣", [](S& s) { s.pageSize = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImeSettings settings;
    // Has to run before the composer is constructed, which is where the settings are handed over.
    if (c.set) c.set(settings);
    Dictionaries dictionaries;
    // A new composer for the row, because Latin mode and half-width punctuation outlast a
    // composition and would leak into the next row.
    Composer composer(dictionaries, settings);
    std::string document = typeInto(composer, c.steps);
    // A row has to end with its composition finished. Otherwise text still being typed would be
    // absent from the document and the failure harder to read.
    EXPECT_EQ(composer.typed(), "");
    // Outputs are compared as UTF-8.
    EXPECT_EQ(document, c.document);
  }
}

// A user who never opened the editor types the phrase pack at once, from
// its system dictionary; one whose slot 10 includes the pack gets each
// phrase once, from the user's own dictionary.
TEST_F(ImeCore, ThePhrasePackTypesFromTheFirstLogin) {
  // Set before the first Dictionaries object is made, since that is where the pack is looked up.
  ScopedEnv pack("QISONG_PACK_DICTIONARY", PACK_DICTIONARY_PATH);
  // Removes the folder that the fixture made, to stand for a user who has no dictionary at all.
  std::filesystem::remove_all(dir_.qisong());
  const auto typed = [](const std::string& keys) {
    Dictionaries dictionaries;
    Composer composer(dictionaries);
    return typeInto(composer, bytes(keys));
  };
  const std::string taiwan = typed("taioan ");
  // Both spellings are accepted, so that a new order of phrases in the pack does not break this
  // test.
  EXPECT_TRUE(taiwan == "台灣" || taiwan == "臺灣") << taiwan;
  EXPECT_EQ(typed("chhupinnthauboe "), "厝邊頭尾");

  Dictionaries fromPack;
  const std::vector<std::string> offered = candidates(fromPack, "taioan");
  ASSERT_FALSE(offered.empty());
  std::filesystem::create_directories(dir_.qisong());
  // The pack is now there twice, as the system dictionary and as slot 10 of the user.
  std::filesystem::copy_file(PACK_DICTIONARY_PATH, dir_.qisong() + "/lkt-qs0.zd");
  Dictionaries fromUser;
  // Equality with the earlier list shows both things at once: the order is unchanged, and no
  // phrase appears a second time because two files hold it.
  EXPECT_EQ(candidates(fromUser, "taioan"), offered);
}

TEST_F(Typing, LeavingCommitsAsTheSettingSays) {
  using S = ImeSettings;
  // No key begins with zz, so the third row has no highlighted candidate, and the setting falls
  // back on the typed text rather than losing it.
  static const struct {
    const char* name;
    std::string typed;
    S::OnLeave onLeave;
    std::string commit;
  } cases[] = {
      {"the typed text", "taioan", S::OnLeave::Typed, "taioan"},
      {"the highlighted candidate", "taioan", S::OnLeave::Highlighted, "台灣"},
      {"the typed text when there is none", "zz", S::OnLeave::Highlighted, "zz"},
      {"nothing", "taioan", S::OnLeave::Nothing, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImeSettings settings;
    settings.onLeave = c.onLeave;
    Dictionaries dictionaries;
    Composer composer(dictionaries, settings);
    typeInto(composer, bytes(c.typed));
    const Composer::Outcome outcome = composer.leave();
    // Leaving is no key press, so there is nothing to keep from the program, whatever was
    // committed.
    EXPECT_FALSE(outcome.taken);
    EXPECT_EQ(outcome.commit ? outcome.text : "", c.commit);
    EXPECT_FALSE(composer.composing());
    EXPECT_FALSE(composer.leave().commit);  // nothing twice
  }
}

TEST_F(Typing, BytesPastTheKeyLimitAreCountedAndShown) {
  Dictionaries dictionaries;
  Composer composer(dictionaries);
  // Of 35 bytes the first 32 are kept and the last 3 only counted, so that the user can be told
  // instead of finding the key silently cut.
  typeInto(composer, bytes(std::string(35, 'a')));
  EXPECT_EQ(composer.typed(), std::string(32, 'a'));
  EXPECT_EQ(composer.refused(), 3u);
  EXPECT_NE(composer.notice().find("32"), std::string::npos);
  // One Backspace clears the whole count, from 3 to 0 and not to 2: the refused bytes were not
  // stored, so there is nothing to take back one by one.
  composer.key(K::Backspace);
  EXPECT_EQ(composer.refused(), 0u);
  EXPECT_EQ(composer.notice(), "");
  EXPECT_EQ(composer.preeditCursor(), 0u);  // the candidate window stays at the start
}

// The candidates and the shown cursor follow the key as it is edited.
TEST_F(Typing, EditingTheKeyMovesTheCursorAndTheCandidatesFollow) {
  Dictionaries dictionaries;
  Composer composer(dictionaries);
  auto page = [&] {
    std::vector<std::string> out;
    for (const Candidate& c : composer.candidates()) out.push_back(c.big5);
    return out;
  };
  typeInto(composer, bytes("taigi"));
  EXPECT_EQ(page(), std::vector<std::string>{"\xa5\x78\xbb\x79"});
  EXPECT_EQ(composer.preeditCursor(), 0u);  // not moved yet: the start
  // The rows share one composer and build on each other, so their order matters. From "taigi",
  // Left puts the caret at 4, Backspace takes the g and leaves "taii" at 3, o makes "taioi" at 4,
  // and Delete takes the last i, which leaves "taio" with both phrases for tai5-oan5 as
  // completions.
  static const struct {
    const char* name;
    std::vector<Step> steps;
    std::string typed;
    // Counted in bytes from the start of the typed key, so it runs from 0 to the key's length.
    size_t caret;
    size_t candidates;
  } cases[] = {
      {"Left", step(K::Left), "taigi", 4, 1},
      {"Backspace there", step(K::Backspace), "taii", 3, 0},
      {"a byte there", bytes("o"), "taioi", 4, 0},
      {"Delete after it", step(K::Delete), "taio", 4, 2},
      {"Home", step(K::Home), "taio", 0, 2},
      {"Delete at the start", step(K::Delete), "aio", 0, 0},
      {"a byte at the start", bytes("t"), "taio", 1, 2},
      {"End", step(K::End), "taio", 4, 2},
      {"and on at the end", bytes("an"), "taioan", 6, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    typeInto(composer, c.steps);
    EXPECT_EQ(composer.typed(), c.typed);
    EXPECT_EQ(composer.caret(), c.caret);
    // Once the caret has been moved, the shown cursor follows it, also back at the end of the key,
    // where the last two rows leave it.
    EXPECT_EQ(composer.preeditCursor(), c.caret);
    EXPECT_EQ(composer.candidates().size(), c.candidates);
    // An edit may change the list, so the highlight stands on the first candidate again.
    EXPECT_EQ(composer.cursor(), 0u);
  }
  EXPECT_EQ(typeInto(composer, bytes(" ")), "台灣");
  // A new composition starts with the cursor at the start again.
  typeInto(composer, bytes("tai"));
  EXPECT_EQ(composer.preeditCursor(), 0u);
  // The real caret is at the end, where the next byte goes in; only the shown cursor stays at the
  // start.
  EXPECT_EQ(composer.caret(), 3u);
}

// In a password or PIN field every key is the program's: nothing is
// composed, switched or written to the recent choices.
TEST_F(Typing, ASecretFieldTakesNoKeyAndRecordsNothing) {
  const std::string path = dir_.path() + "/data/qisong/recent-choices";
  ImeSettings settings;
  settings.order = ImeSettings::Order::Recent;
  RecentChoices recent(path);
  Dictionaries dictionaries;
  Composer composer(dictionaries, settings, &recent);
  typeInto(composer, bytes("tai"));
  composer.setSecretField(true);
  EXPECT_FALSE(composer.composing());  // dropped, not committed into the field
  // Runs through all the ways in which the composer would otherwise act: a candidate, a choice by
  // Alt, punctuation, both switches, the keypad and Tab. The expected text has each key just as it
  // was typed; the Shift tap leaves no mark because typeInto() passes over it.
  EXPECT_EQ(typeInto(composer, bytes("taioan") + chord(Composer::kAlt, '2') + bytes(" ;; ") +
                                   chord(Composer::kControl, '.') + bytes(",") + shiftTap() +
                                   bytes("taioan ") + keypad('5') + step(K::Tab)),
            "taioan<A-2> ;; <C-.>,taioan 5<key>");
  EXPECT_FALSE(composer.composing());
  // The Shift tap and Control+period went by above; had they switched a mode unseen, the next
  // ordinary field would start in it.
  EXPECT_FALSE(composer.latin());
  EXPECT_TRUE(composer.fullWidth());
  // Choosing by position, without a key, has to be refused as well.
  EXPECT_FALSE(composer.choose(0).commit);
  EXPECT_FALSE(composer.leave().commit);
  // With nothing noted, flush() creates no file, so the missing file shows that no choice reached
  // the list.
  recent.flush();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(recent.size(), 0u);
  // Out of the field again, typing is as before.
  composer.setSecretField(false);
  EXPECT_EQ(typeInto(composer, bytes("taioan ")), "台灣");
  recent.flush();
  // The counterpart of the check above: the same composer and list do record outside the field, so
  // the setup was able to write all along.
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Typing, RecentChoicesComeFirstAndOutliveTheComposer) {
  const std::string path = dir_.path() + "/data/qisong/recent-choices";
  ImeSettings settings;
  settings.order = ImeSettings::Order::Recent;
  {
    // Declared before the composer, which holds only a pointer to it and has to be gone first.
    RecentChoices recent(path);
    Dictionaries dictionaries;
    Composer composer(dictionaries, settings, &recent);
    // Nothing has been chosen yet, so the tables' order decides. The next line picks the second
    // candidate, and from then on it leads.
    EXPECT_EQ(typeInto(composer, bytes("taioan ")), "台灣");
    EXPECT_EQ(typeInto(composer, bytes("taioan") + chord(Composer::kAlt, '2')), "臺灣");
    EXPECT_EQ(typeInto(composer, bytes("taioan ")), "臺灣");
    // Matches stay before completions.
    EXPECT_EQ(typeInto(composer, bytes("taigi ")), "台語");
    // The choice was made while typing taioan, and it counts for the spelling with tones and
    // hyphen too.
    EXPECT_EQ(typeInto(composer, bytes("tai5-oan5 ")), "臺灣");
    recent.flush();
  }
  RecentChoices again(path);
  Dictionaries dictionaries;
  Composer composer(dictionaries, settings, &again);
  EXPECT_EQ(typeInto(composer, bytes("taioan ")), "臺灣");
  // The tables' order ignores the list.
  const ImeSettings tablesOrder;
  // Given the same list but the default order, this composer has to leave it out of account when
  // sorting.
  Composer tables(dictionaries, tablesOrder, &again);
  EXPECT_EQ(typeInto(tables, bytes("taioan ")), "台灣");
}

TEST_F(Typing, TheRecentListIsBoundedAndSurvivesADamagedFile) {
  const std::string path = dir_.path() + "/recent";
  std::string damaged = "no tab here\n\tempty key\nka\tA\nka\tA\n";
  // Valid lines stand before the padding, so the empty result shows that an oversized file is left
  // aside as a whole and not read up to a limit.
  damaged += std::string(100000, 'x');
  writeFile(path, damaged);
  {
    RecentChoices recent(path);  // too large: read as empty
    EXPECT_EQ(recent.size(), 0u);
  }
  writeFile(path, "no tab here\n\tempty key\nka\tA\nka\tA\nki\tB\n");
  RecentChoices recent(path);
  // Of the five lines the one without a tab and the one with an empty key are dropped, and the
  // repeated ka counts once, which leaves ka and ki.
  EXPECT_EQ(recent.size(), 2u);
  // Ranks count from 0 for the most recent, in the order of the file: ka has 0 and ki has 1.
  EXPECT_EQ(recent.rank("ki", "B"), 1u);
  for (int i = 0; i < 1000; ++i) recent.note("k" + std::to_string(i), "X");
  EXPECT_EQ(recent.size(), RecentChoices::kMaxChoices);
  EXPECT_EQ(recent.rank("k999", "X"), 0u);
  // kMaxChoices is the answer for a pair not in the list. Real ranks end one below it, so a caller
  // can sort by rank without a special case.
  EXPECT_EQ(recent.rank("ka", "A"), RecentChoices::kMaxChoices);
  recent.flush();
  RecentChoices reread(path);
  // What was dropped in memory is not in the file either: reading it back gives the same bound and
  // the same leader.
  EXPECT_EQ(reread.size(), RecentChoices::kMaxChoices);
  EXPECT_EQ(reread.rank("k999", "X"), 0u);
}

// What may stand at the recent-choices file, and a second engine writing it
// meanwhile: nothing the file leads to is written, nothing blocks, and no
// choice either engine made is lost.
TEST(RecentChoicesFile, HostileFilesAndASecondWriter) {
  static const struct {
    const char* name;
    // Puts something at the path before the list is opened; when null, the loop writes a plain
    // file with the one choice ki.
    void (*prepare)(const std::string& dir, const std::string& path);
    // Runs after the list has been read and before it is written, the moment at which another
    // engine can interfere.
    void (*act)(const std::string& path);
    const char* file;  // what the file holds afterwards
    void (*check)(const std::string& dir);
  } cases[] = {
      {"a link to a file of the user's",
       [](const std::string& d, const std::string& p) {
         writeFile(d + "/notes", "the user's own\n");
         ASSERT_EQ(symlink((d + "/notes").c_str(), p.c_str()), 0);
       },
       nullptr, "ka\tA\n",
       [](const std::string& d) { EXPECT_EQ(readFile(d + "/notes"), "the user's own\n"); }},
      {"a second name of a file of the user's",
       [](const std::string& d, const std::string& p) {
         // The content is a valid choice here, so it is read and merged into the new file, while
         // the user's own file has to keep its bytes. Writing in place would change both names at
         // once.
         writeFile(d + "/notes", "ki\tB\n");
         ASSERT_EQ(link((d + "/notes").c_str(), p.c_str()), 0);
       },
       nullptr, "ka\tA\nki\tB\n",
       [](const std::string& d) { EXPECT_EQ(readFile(d + "/notes"), "ki\tB\n"); }},
      {"a FIFO", [](const std::string&, const std::string& p) { mkfifo(p.c_str(), 0600); }, nullptr,
       nullptr, nullptr},
      {"the other engine chose meanwhile", nullptr,
       [](const std::string& p) {
         // At this point the list under test holds only ki. The expected file has ko as well, so
         // flush() has to read the file again before writing: the new choice goes first, then what
         // the other engine left.
         RecentChoices other(p);
         other.note("ko", "C");
         other.flush();
       },
       "ka\tA\nko\tC\nki\tB\n", nullptr},
      {"the other engine holds the lock a while", nullptr,
       [](const std::string& p) {
         // The lock is on a file of its own beside the list, because the list may be replaced by a
         // new file while someone waits.
         const int fd = open((p + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
         ASSERT_EQ(flock(fd, LOCK_EX), 0);
         // Takes the descriptor and the path by value, since this function returns while the
         // thread still sleeps.
         std::thread([fd, p] {
           usleep(200000);
           // Written while the lock is still held. ki is gone from the file and does not come back
           // in the expected result: flush() adds its own new choices to what it finds under the
           // lock and does not write out the list it read earlier.
           writeFile(p, "ko\tC\n");
           // Closing the only descriptor releases the lock, after about 0.2 seconds, and lets the
           // waiting flush() go on.
           close(fd);
         }).detach();
       },
       "ka\tA\nko\tC\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path() + "/recent-choices";
    if (!c.prepare) writeFile(path, "ki\tB\n");
    if (c.prepare) c.prepare(dir.path(), path);
    RecentChoices mine(path);
    if (c.act) c.act(path);
    mine.note("ka", "A");
    mine.flush();
    // For the FIFO there is nothing to compare; that row passes by getting this far without
    // blocking.
    if (c.file) {
      struct stat st;
      // lstat looks at the name itself: stat would follow a link left in place and report the
      // regular file behind it.
      ASSERT_EQ(lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // One name only, so the file is a new one and shares no content with the user's.
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(readFile(path), c.file);
    }
    if (c.check) c.check(dir.path());
  }
  // Both engines choosing in turn: each list ends with every choice, and
  // the most recent first.
  TempDir dir;
  const std::string path = dir.path() + "/recent-choices";
  // Both open the path before there is a file, so each later learns of the other's choices only
  // through flush().
  RecentChoices fcitx5(path), ibus(path);
  for (int i = 0; i < 20; ++i) {
    RecentChoices& engine = i % 2 ? ibus : fcitx5;
    engine.note("k" + std::to_string(i), "X");
    engine.flush();
  }
  RecentChoices reread(path);
  EXPECT_EQ(reread.size(), 20u);
  // k19 was chosen last and has rank 0, k0 was first and has rank 19. A choice lost by either
  // writer would shift the ranks behind it.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(reread.rank("k" + std::to_string(i), "X"), 19u - i);
}

// The settings file as fcitx5 writes it and as a user might edit it: each
// value read as fcitx5 reads it, anything else the setting's default.
TEST(SettingsFileText, ValuesAreReadAsFcitx5ReadsThem) {
  using S = ImeSettings;
  // A damaged value costs only its own setting. "PageSize=5x" is read as 5, but "PageSize=x5" has
  // no leading digit and gives the default 9, as do 0 and 10, which lie outside the range. Where
  // LatinKey is set twice, the later line wins.
  static const struct {
    const char* name;
    std::string text;
    // Fields are given in the order of their declaration, and those left out at the end keep their
    // defaults.
    S expected;
  } cases[] = {
      {"empty", "", S{}},
      {"as fcitx5 writes it",
       "PageSize=4\nChooser=Control\nFullWidthPunctuation=False\nOnLeave=\"Highlighted "
       "candidate\"\nLatinKey=\"Right Shift\"\nCandidateOrder=\"Most recently chosen first\"\n",
       S{4, S::Chooser::Control, false, S::OnLeave::Highlighted, S::LatinKey::RightShift,
         S::Order::Recent}},
      {"the other values", "OnLeave=Nothing\nLatinKey=None\nLatinKey=\"Left Shift\"\n",
       S{9, S::Chooser::Alt, true, S::OnLeave::Nothing, S::LatinKey::LeftShift}},
      {"blanks around a line, CRLF, comments",
       "  PageSize=3  \r\n# PageSize=5\nChooser=Control\r\n", S{3, S::Chooser::Control}},
      {"a number with what follows it", "PageSize=5x", S{5}},
      {"out of range", "PageSize=0\n", S{}},
      {"too large", "PageSize=10\n", S{}},
      {"no digits", "PageSize=x5\n", S{}},
      {"a blank before the equals sign names another option", "PageSize =3\n", S{}},
      {"names and values are case-sensitive",
       "pagesize=3\nFullWidthPunctuation=false\nChooser=control\n", S{}},
      {"unquoted with a space", "OnLeave=Typed text\nCandidateOrder=Most recently chosen first",
       S{9, S::Chooser::Alt, true, S::OnLeave::Typed, S::LatinKey::EitherShift, S::Order::Recent}},
      {"a quote left open", "OnLeave=\"Nothing\n", S{}},
      {"inside a group", "[Other]\nPageSize=3\n", S{}},
      {"no equals sign, binary", std::string("\0\xff\xfe=\n===\nPageSize\n", 18), S{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are compared whole, so a bad line that spills over into another setting fails
    // as well.
    EXPECT_TRUE(SettingsFile::parse(c.text) == c.expected);
  }
}

// The file is read again only when it changed, and only when it is a
// regular file of the user's of a sensible size; otherwise the defaults.
TEST(SettingsFileText, TheFileIsReadSafelyAndAgainWhenChanged) {
  TempDir dir;
  const std::string path = dir.path() + "/qisong.conf";
  EXPECT_EQ(SettingsFile::defaultPath(), dir.path() + "/config/fcitx5/conf/qisong.conf");
  SettingsFile file(path);
  ImeSettings settings;
  // Differs from the default, so that a refresh that leaves the settings alone can be told from
  // one that sets them.
  settings.pageSize = 2;
  EXPECT_TRUE(file.refresh(&settings));  // missing: the defaults
  EXPECT_TRUE(settings == ImeSettings{});
  // The result says whether the file had to be read anew; a file that is still missing is no
  // change.
  EXPECT_FALSE(file.refresh(&settings));
  writeFile(path, "PageSize=3\n");
  EXPECT_TRUE(file.refresh(&settings));
  EXPECT_EQ(settings.pageSize, 3u);
  EXPECT_FALSE(file.refresh(&settings));
  static const struct {
    const char* name;
    void (*make)(const std::string& path);
  } bad[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
      {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"huge",
       [](const std::string& p) {
         // The valid line comes first and the padding alone reaches the limit, so the file is 11
         // bytes over. Reading just the beginning would give a page size of 4 and fail.
         writeFile(p, "PageSize=4\n" + std::string(SettingsFile::kMaxBytes, '#'));
       }},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    // Marks the settings again, so the defaults found below have to come from this refresh.
    settings.pageSize = 2;
    // The name has to be free, or mkfifo, symlink and mkdir would fail.
    unlink(path.c_str());
    b.make(path);
    file.refresh(&settings);
    EXPECT_TRUE(settings == ImeSettings{});
    // rmdir removes the directory and unlink the other kinds; the call that does not fit fails
    // without effect.
    rmdir(path.c_str());
    unlink(path.c_str());
  }
  // A link of the user's own to a settings file is followed.
  writeFile(path + ".real", "PageSize=6\n");
  ASSERT_EQ(symlink((path + ".real").c_str(), path.c_str()), 0);
  EXPECT_TRUE(file.refresh(&settings));
  EXPECT_EQ(settings.pageSize, 6u);
  // A rewrite in place of the same length is noticed by its time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
  writeFile(path + ".real", "PageSize=7\n");
  // Both texts have 11 bytes, and two quick writes can carry the same time stamp. The modification
  // time is therefore set outright, to one second after the epoch, while UTIME_OMIT leaves the
  // access time alone. It lies before the old one, so a time that differs has to be enough, not
  // only a later one.
  ASSERT_EQ(utimensat(AT_FDCWD, (path + ".real").c_str(), times, 0), 0);
  EXPECT_TRUE(file.refresh(&settings));
  EXPECT_EQ(settings.pageSize, 7u);
}

}  // namespace

// The keys both frameworks hand on, as the composer takes them.
TEST(ComposerKeys, TheXKeyboardsNamesReadOnce) {
  using K = Composer::Key;
  // For printable ASCII the keysym is the character, and it is passed on as the value. The
  // keypad's digits become characters too, '0' to '9'; named keys carry 0. 0x7f and 0xe9 lie
  // outside that range and end up as Other.
  static const struct {
    uint32_t keysym;
    K key;
    int value;
  } cases[] = {
      {'a', K::Byte, 'a'},           {'~', K::Byte, '~'},
      {0xffb0, K::KeypadDigit, '0'},  // KP_0
      {0xffb9, K::KeypadDigit, '9'}, {0x20, K::Space, 0},
      {0xff80, K::Space, 0},         {0xff0d, K::Enter, 0},
      {0xff8d, K::Enter, 0},         {0xff1b, K::Escape, 0},
      {0xff08, K::Backspace, 0},     {0xffff, K::Delete, 0},
      {0xff9f, K::Delete, 0},                              // KP_Delete
      {0xff09, K::Tab, 0},           {0xff89, K::Tab, 0},  // KP_Tab
      {0xfe20, K::Other, 0},                               // ISO_Left_Tab, Shift+Tab
      {0xff51, K::Left, 0},          {0xff96, K::Left, 0},
      {0xff53, K::Right, 0},         {0xff98, K::Right, 0},
      {0xff50, K::Home, 0},          {0xff95, K::Home, 0},
      {0xff57, K::End, 0},           {0xff9c, K::End, 0},
      {0xff52, K::Prev, 0},          {0xff97, K::Prev, 0},
      {0xff54, K::Next, 0},          {0xff99, K::Next, 0},
      {0xff55, K::PrevPage, 0},      {0xff9b, K::NextPage, 0},
      {0xff7f, K::Modifier, 0},  // Num_Lock
      {0xffe5, K::Modifier, 0},  // Caps_Lock
      {0xff14, K::Modifier, 0},  // Scroll_Lock
      {0xffe3, K::Modifier, 0},  // Control_L
      {0xfe03, K::Modifier, 0},  // ISO_Level3_Shift
      {0xff7e, K::Modifier, 0},  // Mode_switch
      {0xffbe, K::Other, 0},     // F1
      {0x7f, K::Other, 0},           {0xe9, K::Other, 0},
  };
  for (const auto& c : cases) {
    const ComposerKey k = composerKeyOf(c.keysym, Composer::kAlt);
    EXPECT_EQ(k.key, c.key) << std::hex << c.keysym;
    EXPECT_EQ(k.value, c.value) << std::hex << c.keysym;
    // The modifiers go through untouched, whatever the key turns out to be.
    EXPECT_EQ(k.modifiers, Composer::kAlt);
  }
}

// After Alt+2 took a candidate, the releases of 2 and of Alt are the
// engine's: the client would read a lone Alt as "open the menu bar".
TEST(AltRelease, KeepsTheTakenKeyAndAltFromTheClient) {
  // kAt stands for the same key as kTwo when the symbol has changed between press and release; the
  // two modifier keysyms are both accepted as the Alt that was held.
  constexpr uint32_t kTwo = '2', kAt = '@', kAltLeft = 0xffe9, kMetaRight = 0xffe8, kA = 'a';
  static const struct {
    const char* name;
    uint32_t takenCode;
    std::vector<std::pair<uint32_t, uint32_t>> releases;  // keysym, code
    // One answer for each release, at the same index. In the first row a second release of Alt
    // goes to the client, because the one owed has been used up; in the last, the release of a
    // makes the engine give up both.
    std::vector<bool> kept;
  } cases[] = {
      {"the key, then Alt", 11, {{kTwo, 11}, {kAltLeft, 64}, {kAltLeft, 64}}, {true, true, false}},
      {"Alt first, then the key", 11, {{kAltLeft, 64}, {kTwo, 11}}, {true, true}},
      {"the key under another symbol, by its code", 11, {{kAt, 11}}, {true}},
      {"without codes, by the symbol", 0, {{kTwo, 0}, {kMetaRight, 0}}, {true, true}},
      {"another key forgets both",
       11,
       {{kA, 38}, {kTwo, 11}, {kAltLeft, 64}},
       {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AltRelease altRelease;
    altRelease.taken(kTwo, c.takenCode);
    // The order of the releases is part of the case, since each call can change what the next one
    // answers.
    for (size_t i = 0; i < c.releases.size(); ++i)
      EXPECT_EQ(altRelease.keepsFromClient(c.releases[i].first, c.releases[i].second), c.kept[i])
          << "release " << i;
  }
  AltRelease forgotten;
  forgotten.taken(kTwo, 11);
  // Drops the key and Alt together, so that both releases below go to the client.
  forgotten.forget();
  EXPECT_FALSE(forgotten.keepsFromClient(kTwo, 11));
  EXPECT_FALSE(forgotten.keepsFromClient(kAltLeft, 64));
}
