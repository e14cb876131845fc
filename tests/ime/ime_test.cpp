// SPDX-License-Identifier: LGPL-2.1-or-later
// qs32.ime inside a real fcitx::Instance, through fcitx5's test frontend:
// keys go in, commits, preedit and the candidate list come out.
#include <fcitx-config/rawconfig.h>
#include <fcitx-utils/eventdispatcher.h>
#include <fcitx-utils/log.h>
#include <fcitx-utils/standardpath.h>
#include <fcitx-utils/testing.h>
#include <fcitx/addonmanager.h>
#include <fcitx/candidatelist.h>
#include <fcitx/inputcontextmanager.h>
#include <fcitx/inputmethodengine.h>
#include <fcitx/inputmethodentry.h>
#include <fcitx/inputmethodgroup.h>
#include <fcitx/inputmethodmanager.h>
#include <fcitx/inputpanel.h>
#include <fcitx/instance.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ime/fcitx5/qisong_public.h"
#include "ime/settingsfile.h"
#include "ime/settingssave.h"
#include "platform/files.h"
#include "registration/fcitx5register.h"
#include "testfrontend_public.h"
#include "tests/lookup/zdbytes.h"
#include "tests/platform/damagedcopies.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// The fixture reaches fcitx5 through this pointer. It points at a local of main(), which sets it
// before the tests start, so it is valid only while main() is in exec().
fcitx::Instance* instance = nullptr;
TempDir* home = nullptr;
// The watcher in main() appends the text of commits here for whatever input context they come
// from, so a test clears it before the part it wants to measure.
std::vector<std::string> commits;

// Dictionary text is Big5, while candidates and commits come back from fcitx5 as UTF-8. Tests
// therefore build with these constants and compare with literals such as "台灣".
const std::string kTaiwan = "\xa5\x78\xc6\x57";   // 台灣
const std::string kTaiwan2 = "\xbb\x4f\xc6\x57";  // 臺灣
const std::string kTaigi = "\xa5\x78\xbb\x79";    // 台語
const std::string kPine = "\xab\x43\xaa\x51";     // 青松

std::string installDir() { return home->qisong(); }
std::string slotFile(const std::string& name) { return installDir() + "/" + name; }

// Writes a dictionary as a build does: a new file renamed over the old.
void build(const std::string& name,
           const std::vector<std::pair<std::string, std::string>>& entries) {
  // An ASSERT leaves only the function it stands in. A failed write here marks the test as failed,
  // but the calling test still goes on.
  const std::string bytes = zdOf(entries);
  ASSERT_TRUE(
      replaceFileWith(slotFile(name).c_str(), bytes.data(), static_cast<unsigned>(bytes.size())));
}

// qs32zd.dll's flag as the editor holds it: the library loaded in another
// process. The engine in this one shares the flag without loading it.
struct Flag {
  // The helper's first line has to be taken before the first ask(), which would otherwise read it
  // as its own answer. The child is already started here, since member initializers run before the
  // constructor's body.
  Flag() { loaded = client.receive(); }
  int32_t read() { return ask("get"); }
  int32_t write(int32_t value) { return ask("set " + std::to_string(value)); }
  int32_t ask(const std::string& line) {
    client.send(line);
    // The leading "0" keeps std::stoi from throwing on an empty reply: "" reads as 0, and "1"
    // becomes "01" and reads as 1. A dead helper thus shows up as a wrong value and not as an
    // exception.
    return std::stoi("0" + client.receive());
  }
  Child client{FLAGCLIENT_PATH, {QS32ZD_PATH}};
  std::string loaded;
};

// Whether this process, the one fcitx5 and the engine run in, has a flag
// library mapped.
bool mapsFlagLibrary() {
  // A mapped file's path ends its line in maps, so the suffix is enough to find a library. The
  // length is tested first because size() - 4 would wrap around on a shorter line and compare()
  // would throw.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() > 4 && line.compare(line.size() - 4, 4, ".dll") == 0) return true;
  return false;
}

class ImeTest : public ::testing::Test {
 protected:
  // The work is in openContext() so that a test which destroys its context can open a second one
  // halfway through.
  void SetUp() override { openContext(); }
  // A new focused input context with 青松 as its input method.
  void openContext() {
    auto* frontend = instance->addonManager().addon("testfrontend");
    ASSERT_NE(frontend, nullptr);
    uuid_ = frontend->call<fcitx::ITestFrontend::createInputContext>("imetest");
    ic_ = instance->inputContextManager().findByUUID(uuid_);
    ASSERT_NE(ic_, nullptr);
    ic_->setCapabilityFlags(fcitx::CapabilityFlag::Preedit);
    ic_->focusIn();
    // This works only because main() put "qisong" in the current group. The call returns nothing,
    // so the next line reads the input method back to see that the switch took place.
    instance->setCurrentInputMethod(ic_, "qisong", true);
    ASSERT_EQ(instance->inputMethod(ic_), "qisong");
    // Cleared last, so that a commit made while the context was being opened is not counted as the
    // test's.
    commits.clear();
  }
  // The library check runs after each test, whatever the test was about. ic_ is null when no
  // context could be opened, and then there is none to destroy.
  void TearDown() override {
    EXPECT_FALSE(mapsFlagLibrary());
    if (ic_)
      instance->addonManager()
          .addon("testfrontend")
          ->call<fcitx::ITestFrontend::destroyInputContext>(uuid_);
  }

  // Sends one key (in fcitx5's key-string form); returns whether the engine took it.
  // A key as the program sends it; then what the key had the loading thread
  // read is let in, so that the next key sees it however slow the machine.
  bool key(const std::string& name, bool release = false) {
    fcitx::KeyEvent event(ic_, fcitx::Key(name), release);
    ic_->keyEvent(event);
    // Waiting here changes nothing in the event, which is a local, so accepted() still tells what
    // the engine did with this key.
    settle();
    return event.accepted();
  }
  void settle() {
    auto* engine = instance->addonManager().addon("qisong");
    ASSERT_TRUE(engine);
    // A timeout ends only settle(): the failure is recorded and key() still returns its answer.
    ASSERT_TRUE(engine->call<fcitx::IQisongEngine::settle>(10000));
  }
  // Letters and digits name their own keys, while the punctuation the tests type goes by its
  // keysym name. Text with other punctuation may need a case here.
  static std::string keyName(char c) {
    switch (c) {
      case '-': return "minus";
      case ',': return "comma";
      case '.': return "period";
      case ';': return "semicolon";
      case ' ': return "space";
      default: return std::string(1, c);
    }
  }
  // Whether the engine took the keys is not checked here; a test that cares calls key() itself.
  // The text goes in byte by byte, so it has to be ASCII.
  void type(const std::string& text) {
    for (char c : text) key(keyName(c));
  }
  // A focus change, at which the engine looks at the files again.
  void refocus() {
    // With the default settings an open composition would be committed by the focus-out, so
    // callers finish or drop theirs first.
    ic_->focusOut();
    ic_->focusIn();
    settle();
  }
  std::string preedit() { return ic_->inputPanel().clientPreedit().toString(); }
  // size() counts the page on show and not the whole list, so twenty candidates give at most nine
  // words. Without a list the result is empty, which tests read as "no candidates".
  std::vector<std::string> page() {
    std::vector<std::string> words;
    if (auto list = ic_->inputPanel().candidateList())
      for (int i = 0; i < list->size(); ++i) words.push_back(list->candidate(i).text().toString());
    return words;
  }
  // Joining the pieces leaves open how the engine divides its output: "台灣" and "，" as two commits
  // compare equal to one commit of both.
  std::string committed() {
    std::string all;
    for (const auto& c : commits) all += c;
    return all;
  }

  fcitx::ICUUID uuid_;
  // The frontend's context, not owned here. It has to be null once the context is destroyed, or
  // TearDown() would ask for it to be destroyed again.
  fcitx::InputContext* ic_ = nullptr;
};

// The starting point of most tests. Both slots hold tai5-oan5 with different outputs, so "taioan"
// must give 台灣 from the first and 臺灣 from the second, which shows the order of the slots. The
// engine sees the files at the next focus-in or raised flag.
void standardSlots() {
  build("lkt-qs1.zd", {{"tai5-oan5", kTaiwan}, {"tai5-gi2", kTaigi}});
  build("lkt-qs2.zd", {{"tai5-oan5", kTaiwan2}, {"chheng1-chhiong5", kPine}});
  // The tests share one install directory, so slots left by an earlier test are removed. unlink()
  // failing on a file that is not there does no harm.
  for (const char* other : {"lkt-qs3.zd", "lkt-py1.zd", "lkt-ib1.zd"})
    unlink(slotFile(other).c_str());
}

TEST_F(ImeTest, TypedKeyComposesAndTheCommitKeysAct) {
  standardSlots();
  refocus();
  type("taioan");
  EXPECT_EQ(preedit(), "taioan");
  EXPECT_EQ(page(), (std::vector<std::string>{"台灣", "臺灣"}));
  auto list = ic_->inputPanel().candidateList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->label(0).toString(), "1.");
  EXPECT_EQ(list->label(1).toString(), "2.");
  EXPECT_EQ(list->cursorIndex(), 0);

  EXPECT_TRUE(key("space"));
  EXPECT_EQ(committed(), "台灣");
  EXPECT_EQ(preedit(), "");
  EXPECT_FALSE(ic_->inputPanel().candidateList());

  static const struct {
    const char* name;
    std::vector<std::string> keys;
    std::string commit;
  } cases[] = {
      {"tone digits belong to the key", {"t", "a", "i", "5", "o", "a", "n", "5", "space"}, "台灣"},
      {"Alt+2 takes the second", {"t", "a", "i", "o", "a", "n", "Alt+2"}, "臺灣"},
      {"the arrow moves the highlight", {"t", "a", "i", "o", "a", "n", "Down", "space"}, "臺灣"},
      {"and back", {"t", "a", "i", "o", "a", "n", "Down", "Up", "space"}, "台灣"},
      {"Enter commits the typed text", {"t", "a", "i", "5", "Return"}, "tai5"},
      {"Escape drops it", {"t", "a", "i", "Escape"}, ""},
      {"Backspace edits it", {"t", "a", "i", "o", "a", "n", "x", "BackSpace", "space"}, "台灣"},
      {"Backspace to nothing ends it", {"t", "BackSpace"}, ""},
      {"completions follow the matches", {"c", "h", "h", "e", "n", "g", "space"}, "青松"},
      {"digits and hyphens left out",
       {"c", "h", "h", "e", "n", "g", "c", "h", "h", "i", "o", "n", "g", "space"},
       "青松"},
      {"Space without candidates commits the text and the space", {"z", "z", "space"}, "zz "},
      {"Alt+9 with no ninth is swallowed",
       {"t", "a", "i", "o", "a", "n", "Alt+9", "space"},
       "台灣"},
      {"hyphens may be typed", {"t", "a", "i", "5", "minus", "g", "i", "space"}, "台語"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commits.clear();
    for (const auto& k : c.keys) EXPECT_TRUE(key(k)) << k;
    EXPECT_EQ(committed(), c.commit);
    EXPECT_EQ(preedit(), "");
  }
}

TEST_F(ImeTest, KeysThatStartNoKeyGoToTheClient) {
  standardSlots();
  refocus();
  // With nothing typed and no dictionary key beginning with these bytes, the keys belong to the
  // client. The digit 5 occurs inside keys of the standard slots but begins none of them.
  for (const char* k : {"5", "space", "Return", "BackSpace", "Control+a", "F2", "Left", "T"}) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(key(k));
    EXPECT_EQ(preedit(), "");
  }
  // A byte that some key begins with starts a composition.
  build("lkt-ib1.zd", {{"-ok", kPine}});
  // No flag was raised for this build, so a focus-in is needed before the engine knows that "-"
  // begins a key.
  refocus();
  EXPECT_TRUE(key("minus"));
  type("ok");
  EXPECT_EQ(page(), std::vector<std::string>{"青松"});
  key("Escape");
  // The release of a key is never taken.
  type("ta");
  fcitx::KeyEvent release(ic_, fcitx::Key("t"), true);
  ic_->keyEvent(release);
  EXPECT_FALSE(release.accepted());
  // Besides being refused, the release must leave the composition as it was.
  EXPECT_EQ(preedit(), "ta");
  key("Escape");
}

// What the program receives, through fcitx5's key events: the commits, and
// each key the engine let through as "<key>".
TEST_F(ImeTest, TypingCases) {
  standardSlots();
  build("lkt-ib1.zd", {{"2day", "\xa4\xb5\xa4\xe9"}, {";;", kPine}, {"1st", "\xa4\x40"}});
  refocus();
  static const struct {
    const char* name;
    std::vector<std::string> keys;
    std::string document;
  } cases[] = {
      {"a number is no phrase", {"2", "0", "2", "4", "space"}, "2024 "},
      {"a number and a word", {"2", "0", "space", "a", "space"}, "20 a "},
      {"a function key commits the typed text", {"1", "2", "3", "F2"}, "123<F2>"},
      {"so do shortcuts", {"t", "a", "i", "Control+c"}, "tai<Control+c>"},
      {"and keys the engine has no use for", {"t", "a", "i", "Insert"}, "tai<Insert>"},
      {"Alt+2 still chooses", {"t", "a", "i", "o", "a", "n", "Alt+2"}, "臺灣"},
      {"punctuation after a key", {"t", "a", "i", "o", "a", "n", "comma"}, "台灣，"},
      {"punctuation alone", {"comma", "period"}, "，。"},
      {"a byte some key goes on with", {"semicolon", "semicolon", "space"}, "青松"},
      {"half-width after Control+period",
       {"Control+period", "t", "a", "i", "o", "a", "n", "comma", "comma", "Control+period",
        "comma"},
       "台灣,,，"},
      {"words and spaces", {"h", "i", "space", "y", "o", "space"}, "hi yo "},
      {"Shift+letter commits the candidate and types the capital",
       {"t", "a", "i", "Shift+T"},
       "台灣T"},
      {"a lone digit stays a digit", {"2", "space", "a", "space"}, "2 a "},
      {"a number and Return reach the program", {"1", "2", "3", "Return"}, "123<Return>"},
      {"Num Lock pressed mid-key keeps the composition",
       {"t", "a", "i", "Num_Lock", "5", "Num_Lock", "o", "a", "n", "space"},
       "台灣"},
      {"so does Caps Lock",
       {"t", "a", "i", "Caps_Lock", "Caps_Lock", "o", "a", "n", "space"},
       "台灣"},
      {"a keypad digit commits and follows the candidate",
       {"t", "a", "i", "o", "a", "n", "KP_5"},
       "台灣5"},
      {"and alone is the program's", {"KP_5"}, "<KP_5>"},
      {"Tab commits the candidate", {"t", "a", "i", "o", "a", "n", "Tab"}, "台灣"},
      {"Left and a byte at the caret",
       {"t", "a", "o", "a", "n", "Left", "Left", "Left", "i", "space"},
       "台灣"},
      {"Home and Delete", {"x", "t", "a", "i", "o", "a", "n", "Home", "Delete", "space"}, "台灣"},
      {"End and BackSpace",
       {"t", "a", "i", "o", "a", "n", "x", "Home", "End", "BackSpace", "space"},
       "台灣"},
      {"Shift alone switches to Latin and back",
       {"Shift_R", "Shift+Shift_R:up", "t", "a", "space", "Shift_R", "Shift+Shift_R:up", "t", "a",
        "i", "o", "a", "n", "space"},
       "ta 台灣"},
      {"the left Shift too",
       {"Shift_L", "Shift+Shift_L:up", "t", "a", "space", "Shift_L", "Shift+Shift_L:up", "t", "a",
        "i", "o", "a", "n", "space"},
       "ta 台灣"},
      {"Shift with a key between does not",
       {"Shift_R", "Shift+T", "Shift+Shift_R:up", "t", "a", "i", "o", "a", "n", "space"},
       "T台灣"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commits.clear();
    std::string document;
    for (const std::string& k : c.keys) {
      const bool up = k.ends_with(":up");
      const std::string name = up ? k.substr(0, k.size() - 3) : k;
      const size_t before = commits.size();
      const bool taken = key(name, up);
      for (size_t i = before; i < commits.size(); ++i) document += commits[i];
      // A modifier or lock key the program sees types nothing.
      if (taken || up || name.starts_with("Shift_") || name.ends_with("_Lock")) continue;
      const fcitx::Key pressed(name);
      if (pressed.sym() >= 0x20 && pressed.sym() <= 0x7e &&
          !(pressed.states() & ~fcitx::KeyStates(fcitx::KeyState::Shift)))
        document += static_cast<char>(pressed.sym());
      else
        document += "<" + name + ">";
    }
    EXPECT_EQ(document, c.document);
    EXPECT_EQ(preedit(), "");
    EXPECT_EQ(instance->inputMethod(ic_), "qisong");
  }
}

// A switch of input method or a focus change mid-composition keeps the typing.
TEST_F(ImeTest, ASwitchOrAFocusOutCommitsTheTypedText) {
  standardSlots();
  refocus();
  type("taioan");
  // The commit has to happen within this call, since the check that follows does not wait.
  instance->setCurrentInputMethod(ic_, "keyboard-us", true);
  EXPECT_EQ(committed(), "taioan");
  EXPECT_EQ(preedit(), "");
  instance->setCurrentInputMethod(ic_, "qisong", true);
  // At a focus-out fcitx5 commits the preedit the engine left, once.
  commits.clear();
  type("taigi");
  ic_->focusOut();
  EXPECT_EQ(committed(), "taigi");
  ic_->focusIn();
  EXPECT_EQ(preedit(), "");
  // Without a client preedit the engine commits it itself.
  commits.clear();
  // Without the Preedit capability fcitx5 has no client preedit to commit at the focus-out, so the
  // text would be lost if the engine left it at that.
  ic_->setCapabilityFlags(fcitx::CapabilityFlags());
  type("taioan");
  ic_->focusOut();
  EXPECT_EQ(committed(), "taioan");
  ic_->focusIn();
  // A client that commits its own preedit at a focus-out (Qt's) but cannot
  // take a commit while its window is away gets the text back at its focus-in.
  ic_->setCapabilityFlags(fcitx::CapabilityFlags{fcitx::CapabilityFlag::Preedit,
                                                 fcitx::CapabilityFlag::ClientUnfocusCommit});
  commits.clear();
  type("taigi");
  ic_->focusOut();
  // Nothing may be committed yet: this client is expected to commit its preedit itself, and a
  // commit from here could put the text in twice.
  EXPECT_EQ(committed(), "");
  ic_->focusIn();
  EXPECT_EQ(committed(), "taigi");
  ic_->setCapabilityFlags(fcitx::CapabilityFlag::Preedit);
}

// A client opens its menu bar when Alt is pressed and released with no key
// in between that it saw. A key the engine takes while Alt is down leaves
// the client just so, unless the releases that follow are taken as well.
TEST_F(ImeTest, KeysTakenUnderAltLeaveTheMenuBarAlone) {
  standardSlots();
  refocus();
  struct Step {
    const char* key;
    bool release;
    bool taken;
  };
  // A modifier's press comes without its own state ("Alt_L") and its release with it
  // ("Alt+Alt_L"). When Alt is let go first, the digit's release arrives as plain "2", and the
  // engine must still know it as the partner of Alt+2.
  static const struct {
    const char* name;
    std::vector<Step> steps;
    std::string commit;
  } cases[] = {
      {"Alt+2 chooses; both releases are taken",
       {{"Alt_L", false, false},
        {"Alt+2", false, true},
        {"Alt+2", true, true},
        {"Alt+Alt_L", true, true}},
       "台語"},
      {"Alt let go first",
       {{"Alt_R", false, false},
        {"Alt+2", false, true},
        {"Alt+Alt_R", true, true},
        {"2", true, true}},
       "台語"},
      {"only once: the next Alt press and release are the client's",
       {{"Alt_L", false, false},
        {"Alt+1", false, true},
        {"Alt+Alt_L", true, true},
        {"Alt+1", true, true},
        {"Alt_L", false, false},
        {"Alt+Alt_L", true, false}},
       "台灣"},
      {"a key the client saw in between forgets them",
       {{"Alt_L", false, false},
        {"Alt+2", false, true},
        {"Alt+Tab", false, false},
        {"Alt+Tab", true, false},
        {"Alt+Alt_L", true, false}},
       "台語"},
      {"so does a release of another key",
       {{"Alt_L", false, false},
        {"Alt+2", false, true},
        {"Shift+Shift_L", true, false},
        {"Alt+Alt_L", true, false}},
       "台語"},
      {"a key swallowed while composing counts too",
       {{"Alt_L", false, false},
        {"Alt+9", false, true},
        {"Alt+9", true, true},
        {"Alt+Alt_L", true, true},
        {"space", false, true}},
       "台灣"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commits.clear();
    // "tai" is completed by both keys of the first slot, so Alt+1 gives 台灣 and Alt+2 gives 台語. In
    // the Alt+9 case the composition stays open, and the Space at the end commits the first
    // candidate.
    type("tai");
    for (const Step& step : c.steps)
      EXPECT_EQ(key(step.key, step.release), step.taken)
          << step.key << (step.release ? " released" : " pressed");
    EXPECT_EQ(committed(), c.commit);
    EXPECT_EQ(preedit(), "");
  }

  // With nothing chosen, Alt pressed and released alone is the client's.
  EXPECT_FALSE(key("Alt_L"));
  EXPECT_FALSE(key("Alt+Alt_L", true));
  // A focus change in between forgets them.
  type("tai");
  key("Alt+2");
  // Alt+2 has already committed its candidate, so this focus change has no text to commit. It only
  // has to clear the releases the engine was waiting for.
  refocus();
  EXPECT_FALSE(key("Alt+2", true));
  EXPECT_FALSE(key("Alt+Alt_L", true));
  // Each input context remembers its own.
  type("tai");
  key("Alt+2");
  auto* frontend = instance->addonManager().addon("testfrontend");
  // The Alt release is sent to a second context while the first still waits for its own. It must
  // pass through here, and the first context must still take its release afterwards.
  const fcitx::ICUUID other = frontend->call<fcitx::ITestFrontend::createInputContext>("other");
  fcitx::InputContext* ic = instance->inputContextManager().findByUUID(other);
  ASSERT_NE(ic, nullptr);
  ic->focusIn();
  instance->setCurrentInputMethod(ic, "qisong", true);
  fcitx::KeyEvent release(ic, fcitx::Key("Alt+Alt_L"), true);
  ic->keyEvent(release);
  EXPECT_FALSE(release.accepted());
  frontend->call<fcitx::ITestFrontend::destroyInputContext>(other);
  ic_->focusIn();
  EXPECT_TRUE(key("Alt+Alt_L", true));
}

// What fcitx5's configuration tool saves, the IBus engine reads the same:
// every value of every option through the shared reader.
TEST_F(ImeTest, TheSavedSettingsReadTheSameWithoutFcitx5) {
  fcitx::AddonInstance* engine = instance->addonManager().addon("qisong");
  ASSERT_NE(engine, nullptr);
  fcitx::RawConfig defaults;
  // The engine and its settings outlive a test, so the defaults are kept here to be put back after
  // each case.
  engine->getConfig()->save(defaults);
  using S = ImeSettings;
  // Each function changes a default ImeSettings into what the saved file should read as. An empty
  // one means that the value is the default: a page of 9, and Alt as the chooser.
  static const struct {
    const char* option;
    const char* value;
    void (*expect)(S* s);
  } cases[] = {
      {"PageSize", "1", [](S* s) { s->pageSize = 1; }},
      {"PageSize", "9", [](S*) {}},
      {"Chooser", "Control", [](S* s) { s->chooser = S::Chooser::Control; }},
      {"Chooser", "Alt", [](S*) {}},
      {"FullWidthPunctuation", "False", [](S* s) { s->fullWidth = false; }},
      {"OnLeave", "Highlighted candidate", [](S* s) { s->onLeave = S::OnLeave::Highlighted; }},
      {"OnLeave", "Nothing", [](S* s) { s->onLeave = S::OnLeave::Nothing; }},
      {"LatinKey", "Left Shift", [](S* s) { s->latinKey = S::LatinKey::LeftShift; }},
      {"LatinKey", "Right Shift", [](S* s) { s->latinKey = S::LatinKey::RightShift; }},
      {"LatinKey", "None", [](S* s) { s->latinKey = S::LatinKey::None; }},
      {"CandidateOrder", "Most recently chosen first", [](S* s) { s->order = S::Order::Recent; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.value);
    // The whole configuration is copied and one value changed in it, so the other options are
    // saved with their present values and must read back unchanged too.
    fcitx::RawConfig raw;
    engine->getConfig()->save(raw);
    raw.setValueByPath(c.option, c.value);
    engine->setConfig(raw);
    // Looked up after setConfig(), which writes the file. An empty result, meaning no file, fails
    // the check of its ending below.
    const std::string saved = fcitx::StandardPath::global().locate(
        fcitx::StandardPath::Type::PkgConfig, "conf/qisong.conf");
    // fcitx5's test environment has a conf folder of its own; a user's is
    // SettingsFile::defaultPath()'s.
    ASSERT_TRUE(saved.ends_with("/conf/qisong.conf")) << saved;
    S expected;
    c.expect(&expected);
    EXPECT_TRUE(SettingsFile::parse(readFile(saved)) == expected) << readFile(saved);
    engine->setConfig(defaults);
  }
  const std::string saved = fcitx::StandardPath::global().locate(
      fcitx::StandardPath::Type::PkgConfig, "conf/qisong.conf");
  // After the last case the defaults have been saved again, so the file must read as an untouched
  // ImeSettings.
  EXPECT_TRUE(SettingsFile::parse(readFile(saved)) == S{});
}

// What the IBus settings window saves, fcitx5 reads the same: every value
// of every option, fcitx5 reading the file back as at a restart.
TEST_F(ImeTest, TheIBusSettingsWindowsFileReadsTheSameInFcitx5) {
  fcitx::AddonInstance* engine = instance->addonManager().addon("qisong");
  ASSERT_NE(engine, nullptr);
  const std::string path = std::string(std::getenv("FCITX_CONFIG_HOME")) + "/conf/qisong.conf";
  using S = ImeSettings;
  static const struct {
    void (*set)(S* s);
    const char* option;
    const char* value;
  } cases[] = {
      {[](S* s) { s->pageSize = 1; }, "PageSize", "1"},
      {[](S* s) { s->chooser = S::Chooser::Control; }, "Chooser", "Control"},
      {[](S* s) { s->fullWidth = false; }, "FullWidthPunctuation", "False"},
      {[](S* s) { s->onLeave = S::OnLeave::Highlighted; }, "OnLeave", "Highlighted candidate"},
      {[](S* s) { s->onLeave = S::OnLeave::Nothing; }, "OnLeave", "Nothing"},
      {[](S* s) { s->latinKey = S::LatinKey::RightShift; }, "LatinKey", "Right Shift"},
      {[](S* s) { s->latinKey = S::LatinKey::None; }, "LatinKey", "None"},
      {[](S* s) { s->order = S::Order::Recent; }, "CandidateOrder", "Most recently chosen first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.value);
    S settings;
    c.set(&settings);
    ASSERT_EQ(saveSettings(path, settings), "");
    engine->reloadConfig();
    fcitx::RawConfig raw;
    engine->getConfig()->save(raw);
    ASSERT_NE(raw.valueByPath(c.option), nullptr);
    EXPECT_EQ(*raw.valueByPath(c.option), c.value) << readFile(path);
  }
  ASSERT_EQ(saveSettings(path, S{}), "");
  engine->reloadConfig();
}

// fcitx5's configuration tool shows the settings as the engine describes
// them, in the daemon's language: English by default, traditional Chinese
// under zh_TW (this test runs again so, as ime.fcitx5.zh_TW). The mode
// shown beside the input method's name follows it too.
TEST_F(ImeTest, TheConfigurationToolSpeaksTheDaemonsLanguage) {
  const char* language = std::getenv("LANGUAGE");
  const bool chinese = language && std::string(language).starts_with("zh_TW");
  SCOPED_TRACE(chinese ? "zh_TW" : "English");
  standardSlots();
  fcitx::AddonInstance* addon = instance->addonManager().addon("qisong");
  ASSERT_NE(addon, nullptr);
  fcitx::RawConfig description;
  addon->getConfig()->dumpDescription(description);
  static const struct {
    const char* path;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"PageSize/Description", "Candidates per page", "每頁候選數"},
      {"Chooser/Description", "Key held with 1–9 to choose a candidate", "選字：與 1–9 同按的鍵"},
      {"Chooser/EnumI18n/1", "Control", "Ctrl 鍵"},
      {"FullWidthPunctuation/Description", "Full-width punctuation by default", "預設全形標點"},
      {"OnLeave/Description", "Committed at a switch-off or focus-out", "切換或移開焦點時送出"},
      {"OnLeave/EnumI18n/0", "Typed text", "所打的羅馬字"},
      {"OnLeave/EnumI18n/2", "Nothing", "不送出"},
      {"LatinKey/Description", "Shift key that, pressed alone, switches to Latin",
       "單按切換英文的 Shift 鍵"},
      {"LatinKey/EnumI18n/0", "Either Shift", "左右 Shift 皆可"},
      {"CandidateOrder/Description", "Candidate order", "候選次序"},
      {"CandidateOrder/EnumI18n/1", "Most recently chosen first", "最近選過的優先"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string* text = description.valueByPath(std::string("QisongConfig/") + c.path);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, chinese ? c.chinese : c.english);
  }
  // The values saved stay the same in every language.
  fcitx::RawConfig saved;
  addon->getConfig()->save(saved);
  EXPECT_EQ(*saved.valueByPath("OnLeave"), "Typed text");
  auto* engine = static_cast<fcitx::InputMethodEngine*>(addon);
  const fcitx::InputMethodEntry* entry = instance->inputMethodManager().entry("qisong");
  key("Shift_R");
  key("Shift+Shift_R", true);
  ASSERT_EQ(instance->inputMethod(ic_), "qisong");
  EXPECT_EQ(engine->subMode(*entry, *ic_), chinese ? "英文" : "Latin");
  key("Shift_R");
  key("Shift+Shift_R", true);
  key("Control+period");
  EXPECT_EQ(engine->subMode(*entry, *ic_), chinese ? "半形標點" : "Half-width punctuation");
  key("Control+period");
}

// fcitx5's configuration tool: the settings it writes take effect at once
// and are saved in fcitx5's conf folder.
TEST_F(ImeTest, TheSettingsOfTheConfigurationTool) {
  standardSlots();
  build("lkt-qs3.zd", {{"tai5-oan5", "\xa4\x6a"}});  // 大
  refocus();
  fcitx::AddonInstance* engine = instance->addonManager().addon("qisong");
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->getConfig(), nullptr);
  // Both answers come from the description files that main() wrote, not from the engine's code.
  EXPECT_TRUE(instance->addonManager().addonInfo("qisong")->isConfigurable());
  EXPECT_TRUE(instance->inputMethodManager().entry("qisong")->isConfigurable());
  fcitx::RawConfig defaults;
  engine->getConfig()->save(defaults);
  auto set = [&](const std::string& option, const std::string& value) {
    fcitx::RawConfig raw;
    engine->getConfig()->save(raw);
    raw.setValueByPath(option, value);
    engine->setConfig(raw);
  };
  // The third slot makes three candidates: 台灣, 臺灣, 大. A page of two therefore has 大 alone on its
  // second page, and elsewhere all three fit on one. In the last case Alt+3 commits 大, which then
  // stands first, so Space commits it again: 大大.
  static const struct {
    const char* name;
    const char* option;
    const char* value;
    std::vector<std::string> keys;
    std::string commit;
    size_t pageSize;
  } cases[] = {
      {"a page of two",
       "PageSize",
       "2",
       {"t", "a", "i", "o", "a", "n", "Page_Down", "space"},
       "大",
       2},
      {"Control chooses",
       "Chooser",
       "Control",
       {"t", "a", "i", "o", "a", "n", "Control+2"},
       "臺灣",
       3},
      {"half-width punctuation",
       "FullWidthPunctuation",
       "False",
       {"t", "a", "i", "o", "a", "n", "comma"},
       "台灣,",
       3},
      {"recent first",
       "CandidateOrder",
       "Most recently chosen first",
       {"t", "a", "i", "o", "a", "n", "Alt+3", "t", "a", "i", "o", "a", "n", "space"},
       "大大",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.option, c.value);
    commits.clear();
    // The first round only measures the page, and Escape drops it without a commit. The case's own
    // keys then start from an empty composition.
    type("taioan");
    EXPECT_EQ(page().size(), c.pageSize);
    key("Escape");
    for (const auto& k : c.keys) key(k);
    EXPECT_EQ(committed(), c.commit);
    engine->setConfig(defaults);
  }
  // The recent choices are kept per user, written on a thread of their own.
  const std::string recent = home->path() + "/data/qisong/recent-choices";
  // The file is written on another thread, so it is polled up to 100 times at 20 ms, about two
  // seconds, before the check below decides.
  for (int i = 0; i < 100 && readFile(recent).find("\xa4\x6a") == std::string::npos; ++i)
    usleep(20000);
  // Choosing 大 twice leaves one line: the full dictionary key, a tab and the output in Big5.
  EXPECT_EQ(readFile(recent), "tai5-oan5\t\xa4\x6a\n");
  // What a focus-out commits.
  set("OnLeave", "Nothing");
  commits.clear();
  type("taioan");
  ic_->focusOut();
  ic_->focusIn();
  EXPECT_EQ(committed(), "");
  set("OnLeave", "Highlighted candidate");
  type("taioan");
  ic_->focusOut();
  ic_->focusIn();
  EXPECT_EQ(committed(), "台灣");
  // Saved where fcitx5 keeps its addons' settings.
  const std::string saved = fcitx::StandardPath::global().locate(
      fcitx::StandardPath::Type::PkgConfig, "conf/qisong.conf");
  ASSERT_FALSE(saved.empty());
  EXPECT_NE(readFile(saved).find("OnLeave=\"Highlighted candidate\""), std::string::npos)
      << readFile(saved);
  engine->setConfig(defaults);
  // Reading the settings back from the file must give the defaults that were just saved. The
  // focus-out below shows it by committing the typed text again.
  engine->reloadConfig();
  commits.clear();
  type("taioan");
  ic_->focusOut();
  ic_->focusIn();
  EXPECT_EQ(committed(), "taioan");
}

// A settings file that is no file to read: fcitx5 neither waits on it nor
// reads it without bound, and the defaults hold.
TEST_F(ImeTest, ASettingsFileThatIsNoneIsNeitherWaitedOnNorReadWhole) {
  fcitx::AddonInstance* engine = instance->addonManager().addon("qisong");
  ASSERT_NE(engine, nullptr);
  fcitx::RawConfig defaults, two;
  engine->getConfig()->save(defaults);
  engine->getConfig()->save(two);
  two.setValueByPath("PageSize", "2");
  engine->setConfig(two);
  const std::string conf = fcitx::StandardPath::global().locate(
      fcitx::StandardPath::Type::PkgConfig, "conf/qisong.conf");
  ASSERT_FALSE(conf.empty());
  auto pageSize = [&] {
    fcitx::RawConfig now;
    engine->getConfig()->save(now);
    return now.valueByPath("PageSize") ? *now.valueByPath("PageSize") : "";
  };
  static const struct {
    const char* name;
    void (*make)(const std::string& path);
  } cases[] = {
      // With a writer that answers only a reader already waiting there.
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"huge",
       [](const std::string& p) {
         writeFile(p, "PageSize=3\n" + std::string(SettingsFile::kMaxBytes, '#'));
       }},
      {"a link to /dev/zero",
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
  };
  // A write to a FIFO its reader closed raises SIGPIPE, which would end the
  // test rather than fail the write.
  struct IgnorePipe {
    struct sigaction old {};
    IgnorePipe() {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &old);
    }
    ~IgnorePipe() { sigaction(SIGPIPE, &old, nullptr); }
  } ignorePipe;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine->setConfig(two);
    ASSERT_EQ(pageSize(), "2");
    ASSERT_EQ(unlink(conf.c_str()), 0);
    c.make(conf);
    struct stat st;
    const bool fifo = lstat(conf.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      for (int i = 0; fifo && i < 300 && !done; ++i) {
        const int fd = open(conf.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          // The reader may refuse the FIFO and close it before this write:
          // then the write fails, which is all the refusal needs.
          const char text[] = "PageSize=3\n";
          if (write(fd, text, sizeof text - 1) < 0) {
            EXPECT_EQ(errno, EPIPE);
          }
          close(fd);
          return;
        }
        usleep(10000);
      }
    });
    engine->reloadConfig();
    done = true;
    writer.join();
    EXPECT_EQ(pageSize(), "9");
    rmdir(conf.c_str());
    unlink(conf.c_str());
  }
  engine->setConfig(defaults);
}

// In a password field, one shown as text too, every key is the program's:
// nothing is composed, and nothing goes to the recent choices.
TEST_F(ImeTest, PasswordFieldsTakeNoKeyAndRecordNothing) {
  standardSlots();
  refocus();
  fcitx::AddonInstance* engine = instance->addonManager().addon("qisong");
  fcitx::RawConfig defaults, recentFirst;
  engine->getConfig()->save(defaults);
  engine->getConfig()->save(recentFirst);
  recentFirst.setValueByPath("CandidateOrder", "Most recently chosen first");
  engine->setConfig(recentFirst);
  const std::string recent = home->path() + "/data/qisong/recent-choices";
  const std::string before = readFile(recent);
  using F = fcitx::CapabilityFlag;
  for (F secret : {F::Password, F::Sensitive}) {
    SCOPED_TRACE(static_cast<uint64_t>(secret));
    type("tai");
    ic_->setCapabilityFlags(fcitx::CapabilityFlags{F::Preedit, secret});
    commits.clear();
    for (const char* k : {"t", "a", "i", "o", "a", "n", "space", "Alt+2", "Tab", "comma", "Shift_L",
                          "Control+period", "KP_5", "Return"})
      EXPECT_FALSE(key(k)) << k;
    EXPECT_FALSE(key("Shift+Shift_L", true));
    EXPECT_EQ(committed(), "");
    EXPECT_EQ(preedit(), "");
    EXPECT_FALSE(ic_->inputPanel().candidateList());
    ic_->setCapabilityFlags(F::Preedit);
    type("taioan");
    EXPECT_EQ(preedit(), "taioan");  // no Latin switch, no composition left behind
    key("Escape");
  }
  for (int i = 0; i < 20; ++i) usleep(5000);
  EXPECT_EQ(readFile(recent), before);
  engine->setConfig(defaults);
}

TEST_F(ImeTest, TheTypedKeyStopsAtThirtyTwoBytes) {
  standardSlots();
  // Of 40 bytes 32 are kept, so the remaining 8 is the number looked for in the text beside the
  // candidates.
  type(std::string(40, 'a'));
  EXPECT_EQ(preedit(), std::string(32, 'a'));
  // The bytes refused are shown beside the candidates.
  EXPECT_NE(ic_->inputPanel().auxUp().toString().find("8"), std::string::npos);
  key("Return");
  EXPECT_EQ(committed(), std::string(32, 'a'));
}

TEST_F(ImeTest, PagesTurnAndSelectionCountsFromThePage) {
  // Twenty outputs for one key: three pages of nine.
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 20; ++i)
    entries.push_back({"ka", std::string(1, static_cast<char>('A' + i)) + "x"});
  build("lkt-qs1.zd", entries);
  build("lkt-qs2.zd", {});
  refocus();
  type("ka");
  ASSERT_EQ(page().size(), 9u);
  EXPECT_EQ(page()[0], "Ax");
  auto list = ic_->inputPanel().candidateList();
  ASSERT_TRUE(list->toPageable());
  EXPECT_FALSE(list->toPageable()->hasPrev());
  EXPECT_TRUE(list->toPageable()->hasNext());
  key("Page_Down");
  EXPECT_EQ(page()[0], "Jx");
  key("Page_Down");
  EXPECT_EQ(page(), (std::vector<std::string>{"Sx", "Tx"}));
  EXPECT_FALSE(ic_->inputPanel().candidateList()->toPageable()->hasNext());
  key("Page_Down");
  EXPECT_EQ(page()[0], "Sx");
  key("Page_Up");
  EXPECT_EQ(page()[0], "Jx");
  key("Alt+3");
  EXPECT_EQ(committed(), "Lx");
  commits.clear();
  // The highlight goes over the end of a page.
  type("ka");
  for (int i = 0; i < 9; ++i) key("Down");
  EXPECT_EQ(page()[0], "Jx");
  EXPECT_EQ(ic_->inputPanel().candidateList()->cursorIndex(), 0);
  key("Up");
  EXPECT_EQ(page()[0], "Ax");
  // The panel turns pages in place, as its arrows do.
  list = ic_->inputPanel().candidateList();
  list->toPageable()->next();
  EXPECT_EQ(list->candidate(0).text().toString(), "Jx");
  list->candidate(1).select(ic_);
  EXPECT_EQ(committed(), "Kx");
}

TEST_F(ImeTest, ARaisedFlagReloadsBeforeTheNextKey) {
  standardSlots();
  refocus();
  Flag flag;
  ASSERT_EQ(flag.loaded, "loaded 0");
  // The composition is left open across the build, so the reload has to keep "tai" and match it
  // against the new files.
  type("tai");
  build("lkt-qs3.zd", {{"taioan", "\xa4\x6a"}});  // 大
  flag.write(1);
  type("oan");
  EXPECT_EQ(page(), (std::vector<std::string>{"台灣", "臺灣", "大"}));
  // The engine lowers the flag once it has acted on it, and the other process sees that.
  EXPECT_EQ(flag.read(), 0);
  key("Escape");

  // A build that raised no flag is seen at the next focus-in.
  build("lkt-qs3.zd", {{"taioan", "\xaa\x51"}});  // 松
  type("taioan");
  // The new file is in place but the engine goes on with the old one, because no flag was raised
  // and the focus has not changed.
  EXPECT_EQ(page().back(), "大");
  key("Escape");
  refocus();
  type("taioan");
  EXPECT_EQ(page().back(), "松");
  key("Escape");
}

TEST_F(ImeTest, DictionariesGoingBadUnderTheEngineDropOut) {
  standardSlots();
  refocus();
  Flag flag;
  // Each fault puts something unusable in the place of the first slot. The lambdas capture
  // nothing, since they have to convert to plain function pointers.
  static const struct {
    const char* name;
    void (*spoil)();
  } faults[] = {
      {"truncated",
       [] {
         std::string bytes = zdOf({{"tai5-oan5", kTaiwan}});
         bytes.resize(bytes.size() - 3);
         ASSERT_TRUE(replaceFileWith(slotFile("lkt-qs1.zd").c_str(), bytes.data(), bytes.size()));
       }},
      {"count past the end",
       [] {
         // The literal is split because a hex escape takes in the hex digits that follow it:
         // "\x01a" would be one character and not a 1 followed by "a".
         const std::string bytes = zdFile(std::string("\x01"
                                                      "a\x01"
                                                      "b"),
                                          1000);
         ASSERT_TRUE(replaceFileWith(slotFile("lkt-qs1.zd").c_str(), bytes.data(), bytes.size()));
       }},
      {"a FIFO",
       [] {
         // A plain open() of a FIFO for reading waits until there is a writer, so an engine that
         // did so would hang together with the daemon.
         unlink(slotFile("lkt-qs1.zd").c_str());
         ASSERT_EQ(mkfifo(slotFile("lkt-qs1.zd").c_str(), 0600), 0);
       }},
      {"a directory",
       [] {
         // A directory can be opened for reading, but reading from it fails, so this fault shows
         // up one step later than a missing file.
         unlink(slotFile("lkt-qs1.zd").c_str());
         ASSERT_EQ(mkdir(slotFile("lkt-qs1.zd").c_str(), 0700), 0);
       }},
      {"gone", [] { unlink(slotFile("lkt-qs1.zd").c_str()); }},
      {"huge",
       [] {
         // A sparse file far over any dictionary's size: refused unread.
         ASSERT_EQ(truncate(slotFile("lkt-qs1.zd").c_str(), 1LL << 33), 0);
       }},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    standardSlots();
    flag.write(1);
    type("taioan");
    // The good file is seen to work first, so that 台灣 missing further down is due to the fault and
    // not to a slot that was never loaded.
    EXPECT_EQ(page(), (std::vector<std::string>{"台灣", "臺灣"}));
    key("Escape");
    f.spoil();
    flag.write(1);
    type("taioan");
    EXPECT_EQ(page(), std::vector<std::string>{"臺灣"});
    key("space");
    // One of these two fits whatever the fault left, and the other fails harmlessly. A directory
    // has to go in particular, as the next build() could not rename a file over it.
    rmdir(slotFile("lkt-qs1.zd").c_str());
    unlink(slotFile("lkt-qs1.zd").c_str());
  }
  // The whole install directory gone: typing still works, without candidates.
  const std::string moved = installDir() + ".away";
  // The directory has to be renamed back at the end, since later tests build their slots in it.
  ASSERT_EQ(rename(installDir().c_str(), moved.c_str()), 0);
  refocus();
  commits.clear();
  type("taioan");
  EXPECT_TRUE(page().empty());
  key("space");
  EXPECT_EQ(committed(), "taioan ");
  ASSERT_EQ(rename(moved.c_str(), installDir().c_str()), 0);
}

// A dictionary left out is said once in fcitx5's log, through the engine's
// own category, however many keys and focus changes follow; nothing typed
// is ever in it.
TEST_F(ImeTest, ABadDictionaryIsSaidOnceInFcitx5sLog) {
  standardSlots();
  refocus();
  std::ostringstream log;
  fcitx::Log::setLogStream(log);
  writeFile(slotFile("lkt-qs3.zd"), "not a dictionary");
  for (int i = 0; i < 3; ++i) {
    refocus();
    type("taioan");
    key("space");
  }
  fcitx::Log::setLogStream(std::cerr);
  unlink(slotFile("lkt-qs3.zd").c_str());
  refocus();
  const std::string text = log.str();
  size_t count = 0;
  for (size_t at = 0; (at = text.find(slotFile("lkt-qs3.zd"), at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 1u) << text;
  EXPECT_EQ(text.find("taioan"), std::string::npos) << text;
}

TEST_F(ImeTest, AClientThatGoesAwayMidCompositionHarmsNoOther) {
  standardSlots();
  type("taioan");
  auto* frontend = instance->addonManager().addon("testfrontend");
  frontend->call<fcitx::ITestFrontend::destroyInputContext>(uuid_);
  // Cleared at once, so that TearDown() does not destroy the old context again if openContext()
  // fails before it has a new one.
  ic_ = nullptr;
  openContext();
  type("taioan");
  key("space");
  EXPECT_EQ(committed(), "台灣");
}

// Damaged copies of qs32zd.dll in the system directory, one after another,
// under the running engine: each build's raise still reaches it, typing
// goes on, and no copy is ever mapped into the daemon's process.
TEST_F(ImeTest, DamagedLibrariesInTheSystemDirectoryAreNeverLoaded) {
  standardSlots();
  refocus();
  Flag flag;
  ASSERT_EQ(flag.loaded, "loaded 0");
  const std::string system = home->path() + "/drives/c/WINDOWS/SYSTEM32/qs32zd.dll";
  const std::vector<DamagedCopy> copies = damagedCopies(QS32ZD_PATH);
  int n = 0;
  for (const DamagedCopy& copy : copies) {
    SCOPED_TRACE(copy.name);
    ASSERT_TRUE(replaceFileWith(system.c_str(), copy.bytes.data(),
                                static_cast<unsigned>(copy.bytes.size())));
    // The third slot's output alternates, 台語 for the first copy, then 青松, so a build the engine
    // missed would show the previous word.
    const bool pine = n++ % 2;
    build("lkt-qs3.zd", {{"taioan", pine ? kPine : kTaigi}});
    flag.write(1);
    commits.clear();
    type("taioan");
    EXPECT_EQ(page().back(), pine ? "青松" : "台語");
    key("space");
    EXPECT_EQ(committed(), "台灣");
    // The flag was lowered although the library file on disk was damaged at the time.
    EXPECT_EQ(flag.read(), 0);
    // A focus-in makes the engine look at the files again, so the mapping check comes after its
    // best chance to have loaded the copy.
    refocus();
    ASSERT_FALSE(mapsFlagLibrary());
  }
  // Later tests need the intact library back. The last argument, false, allows the existing file
  // to be overwritten.
  ASSERT_TRUE(CopyFileA(QS32ZD_PATH, system.c_str(), false));
  unlink(slotFile("lkt-qs3.zd").c_str());
}

TEST_F(ImeTest, AKeyStormKeepsEveryRule) {
  standardSlots();
  // The seed is fixed and the standard defines this generator's output, so a failing run can be
  // repeated key for key.
  std::mt19937 random(7);
  const char* specials[] = {"space", "Return", "Escape",    "BackSpace", "Left",
                            "Right", "Up",     "Down",      "Page_Up",   "Page_Down",
                            "Alt+1", "Alt+5",  "Control+x", "F5"};
  Flag flag;
  for (int i = 0; i < 20000; ++i) {
    // Of 100 picks 70 type a character, 28 send a special key and 2 raise the flag, so reloads
    // also fall in the middle of compositions. The 14 below is the length of the string it
    // indexes, and the two must change together.
    const unsigned pick = random() % 100;
    if (pick < 70)
      key(keyName("taioanchg-5 2,"[random() % 14]));
    else if (pick < 98)
      key(specials[random() % (sizeof specials / sizeof *specials)]);
    else
      flag.write(1);
    // The limits are those of the earlier tests: 32 bytes of typed key, and nine candidates on a
    // page with the default settings.
    ASSERT_LE(preedit().size(), 32u);
    if (auto list = ic_->inputPanel().candidateList()) {
      ASSERT_LE(list->size(), 9);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The user's language, as the daemon takes it.
  setlocale(LC_ALL, "");
  TempDir dir;
  RuntimeDir runtime(dir);
  home = &dir;
  unsetenv("QISONG_SYSTEM_DIR");
  // The flag library where the engine looks first.
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  mkdir((dir.path() + "/drives/c/WINDOWS").c_str(), 0700);
  mkdir(system.c_str(), 0700);
  if (!CopyFileA(QS32ZD_PATH, (system + "/qs32zd.dll").c_str(), false)) return 1;
  dir.qisong();

  // fcitx5 finds the engine by its descriptions, as the registration writes them.
  const std::string data = dir.path() + "/fcitx5";
  mkdir(data.c_str(), 0700);
  mkdir((data + "/addon").c_str(), 0700);
  mkdir((data + "/inputmethod").c_str(), 0700);
  writeFile(data + "/addon/qisong.conf", fcitx5AddonDescription(QS32IME_PATH, "青松"));
  writeFile(data + "/inputmethod/qisong.conf", fcitx5InputMethodDescription("青松"));
  fcitx::setupTestingEnvironment(dir.path(), {FCITX5_ADDON_DIR}, {data, FCITX5_TESTING_DIR});
  // A user folder of the test's own, so that saved settings can be read back.
  const std::string config = dir.path() + "/fcitx5-config";
  mkdir(config.c_str(), 0700);
  setenv("FCITX_CONFIG_HOME", config.c_str(), 1);
  unsetenv("SKIP_FCITX_USER_PATH");

  char arg0[] = "ime_test";
  char arg1[] = "--disable=all";
  char arg2[] = "--enable=testim,testfrontend,qisong";
  char* fcitxArgs[] = {arg0, arg1, arg2};
  fcitx::Log::setLogRule("default=3");
  fcitx::Instance fcitxInstance(3, fcitxArgs);
  instance = &fcitxInstance;
  fcitxInstance.addonManager().registerDefaultLoader(nullptr);
  auto watch = fcitxInstance.watchEvent(
      fcitx::EventType::InputContextCommitString, fcitx::EventWatcherPhase::PreInputMethod,
      [](fcitx::Event& event) {
        commits.push_back(static_cast<fcitx::CommitStringEvent&>(event).text());
      });

  int result = 1;
  fcitx::EventDispatcher dispatcher;
  dispatcher.attach(&fcitxInstance.eventLoop());
  dispatcher.schedule([&] {
    if (!fcitxInstance.addonManager().addon("qisong", true)) {
      std::fprintf(stderr, "qs32.ime did not load\n");
    } else {
      auto group = fcitxInstance.inputMethodManager().currentGroup();
      group.inputMethodList().clear();
      group.inputMethodList().push_back(fcitx::InputMethodGroupItem("keyboard-us"));
      group.inputMethodList().push_back(fcitx::InputMethodGroupItem("qisong"));
      group.setDefaultInputMethod("");
      fcitxInstance.inputMethodManager().setGroup(group);
      result = RUN_ALL_TESTS();
    }
    dispatcher.detach();
    fcitxInstance.exit();
  });
  fcitxInstance.exec();
  return result;
}
