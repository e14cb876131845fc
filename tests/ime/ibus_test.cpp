// SPDX-License-Identifier: LGPL-2.1-or-later
// ibus-engine-qisong under a real ibus-daemon on a bus of the test's own:
// keys go in through an input context as a program's would, preedit, lookup
// table and commits come out as the program sees them.
#include <glib.h>
#include <gtest/gtest.h>
#include <ibus.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/userdata.h"
#include "registration/ibusregister.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/tempdir.h"

namespace {

// main sets both before the tests run and they stay set until it returns; home points at a local
// of main. The tests share one daemon, one bus connection and one install directory, so files a
// test leaves behind are still there for the next, and each test lays down the dictionaries it
// needs and then refocuses.
TempDir* home = nullptr;
IBusBus* bus = nullptr;

// The dictionaries hold Big5, two bytes a character, while preedit, candidates and commits come
// back as UTF-8. So the builds use these constants and the expectations use plain literals.
const std::string kTaiwan = "\xa5\x78\xc6\x57";   // 台灣
const std::string kTaiwan2 = "\xbb\x4f\xc6\x57";  // 臺灣
const std::string kTaigi = "\xa5\x78\xbb\x79";    // 台語
const std::string kPine = "\xab\x43\xaa\x51";     // 青松

std::string installDir() { return home->qisong(); }
std::string slotFile(const std::string& name) { return installDir() + "/" + name; }

// A failed ASSERT_TRUE leaves this function alone, not the test that called it: the test goes on
// with the old file and fails at a later expectation.
void build(const std::string& name,
           const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string bytes = zdOf(entries);
  ASSERT_TRUE(
      replaceFileWith(slotFile(name).c_str(), bytes.data(), static_cast<unsigned>(bytes.size())));
}

// After this, typing "taioan" gives 台灣 from the first slot and then 臺灣 from the second; tone
// digits and hyphens in the stored key need not be typed. The other slots are removed because
// earlier tests may have filled them, which would add candidates.
void standardSlots() {
  build("lkt-qs1.zd", {{"tai5-oan5", kTaiwan}, {"tai5-gi2", kTaigi}});
  build("lkt-qs2.zd", {{"tai5-oan5", kTaiwan2}, {"chheng1-chhiong5", kPine}});
  for (const char* other : {"lkt-qs3.zd", "lkt-py1.zd", "lkt-ib1.zd"})
    unlink(slotFile(other).c_str());
}

using FlagRead = int32_t (*)();
using FlagWrite = int32_t (*)(int32_t);

// The same qs32zd.dll the engine bound, and so the same shared flag.
struct Flag {
  // Members are initialised in the order they are declared, so library must stay first: the two
  // below look up exports 1 and 2 in it by ordinal. Both pointers are good only until the
  // destructor frees the library.
  HMODULE library = LoadLibraryA("C:\\WINDOWS\\SYSTEM32\\qs32zd.dll");
  FlagRead read = reinterpret_cast<FlagRead>(GetProcAddress(library, MAKEINTRESOURCEA(1)));
  FlagWrite write = reinterpret_cast<FlagWrite>(GetProcAddress(library, MAKEINTRESOURCEA(2)));
  ~Flag() { FreeLibrary(library); }
};

// Runs the main loop until done() or the time is up.
template <typename Done>
bool waitUntil(Done done, int milliseconds = 10000) {
  // The clock counts microseconds, and the LL makes the product 64-bit. done() is asked before the
  // deadline is looked at, and again on each pass, so a predicate that types keys types them anew
  // each time. The iteration does not block: with no event coming, a blocking one would sit past
  // the deadline.
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000LL;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// What the program on the other side of an input context sees.
struct Client {
  std::string preedit;
  bool preeditVisible = false;
  std::vector<std::string> page;
  std::vector<std::string> labels;
  int cursor = -1;
  std::vector<std::string> commits;
  std::vector<guint> forwarded;
  std::string aux;

  void connect(IBusInputContext* ic) {
    g_signal_connect(
        ic, "update-auxiliary-text",
        G_CALLBACK(+[](IBusInputContext*, IBusText* text, gboolean visible, Client* c) {
          c->aux = visible ? ibus_text_get_text(text) : "";
        }),
        this);
    g_signal_connect(ic, "hide-auxiliary-text",
                     G_CALLBACK(+[](IBusInputContext*, Client* c) { c->aux.clear(); }), this);
    g_signal_connect(ic, "commit-text",
                     G_CALLBACK(+[](IBusInputContext*, IBusText* text, Client* c) {
                       c->commits.emplace_back(ibus_text_get_text(text));
                     }),
                     this);
    g_signal_connect(
        ic, "update-preedit-text",
        G_CALLBACK(+[](IBusInputContext*, IBusText* text, guint, gboolean visible, Client* c) {
          c->preedit = visible ? ibus_text_get_text(text) : "";
          c->preeditVisible = visible;
        }),
        this);
    g_signal_connect(ic, "hide-preedit-text", G_CALLBACK(+[](IBusInputContext*, Client* c) {
                       c->preedit.clear();
                       c->preeditVisible = false;
                     }),
                     this);
    g_signal_connect(
        ic, "update-lookup-table",
        G_CALLBACK(+[](IBusInputContext*, IBusLookupTable* table, gboolean visible, Client* c) {
          c->page.clear();
          c->labels.clear();
          c->cursor = -1;
          if (!visible) return;
          const guint n = ibus_lookup_table_get_number_of_candidates(table);
          for (guint i = 0; i < n; ++i) {
            c->page.emplace_back(ibus_text_get_text(ibus_lookup_table_get_candidate(table, i)));
            IBusText* label = ibus_lookup_table_get_label(table, i);
            c->labels.emplace_back(label ? ibus_text_get_text(label) : "");
          }
          c->cursor = static_cast<int>(ibus_lookup_table_get_cursor_pos(table));
        }),
        this);
    g_signal_connect(
        ic, "forward-key-event",
        G_CALLBACK(+[](IBusInputContext*, guint keyval, guint, guint state, Client* c) {
          if (!(state & IBUS_RELEASE_MASK)) c->forwarded.push_back(keyval);
        }),
        this);
    g_signal_connect(ic, "hide-lookup-table", G_CALLBACK(+[](IBusInputContext*, Client* c) {
                       c->page.clear();
                       c->cursor = -1;
                     }),
                     this);
  }
};

class IBusEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ic_ = ibus_bus_create_input_context(bus, "ibustest");
    ASSERT_NE(ic_, nullptr);
    // The lookup table and the note beside it come to the client, as they
    // do to a program that draws its own; without a panel they would go
    // nowhere.
    ibus_input_context_set_capabilities(ic_, IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_AUXILIARY_TEXT |
                                                 IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS);
    ibus_input_context_focus_in(ic_);
    ibus_input_context_set_engine(ic_, "qisong");
    ASSERT_TRUE(waitUntil([&] {
      IBusEngineDesc* desc = ibus_input_context_get_engine(ic_);
      return desc && std::string(ibus_engine_desc_get_name(desc)) == "qisong";
    }));
    settle();
    client_.connect(ic_);
  }
  void TearDown() override {
    if (ic_) {
      ibus_proxy_destroy(IBUS_PROXY(ic_));
      g_object_unref(ic_);
    }
  }

  // Lets what the daemon sent arrive.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(1000);
    }
  }
  // One key press (and its release); returns whether the engine took the press.
  bool key(guint keyval, guint state = 0) {
    const bool taken = ibus_input_context_process_key_event(ic_, keyval, 0, state);
    ibus_input_context_process_key_event(ic_, keyval, 0, state | IBUS_RELEASE_MASK);
    settle();
    return taken;
  }
  void type(const std::string& text) {
    for (char c : text) key(static_cast<guchar>(c));
  }
  void refocus() {
    ibus_input_context_focus_out(ic_);
    ibus_input_context_focus_in(ic_);
    settle();
  }
  std::string committed() {
    std::string all;
    for (const auto& c : client_.commits) all += c;
    return all;
  }
  // Waits until typing typed shows a page that done accepts; leaves nothing
  // typed. The engine reads dictionaries on a thread of its own and a key
  // waits for a load only briefly: on a loaded machine a load begun at a
  // focus-in or by the flag can still be running at the next keys, which
  // then get the dictionaries that were in.
  template <typename Done>
  bool pageComes(const std::string& typed, Done done) {
    return waitUntil([&] {
      type(typed);
      const bool in = done(client_.page);
      key(IBUS_KEY_Escape);
      return in;
    });
  }
  bool pageComes(const std::string& typed, const std::vector<std::string>& page) {
    return pageComes(typed, [&](const std::vector<std::string>& seen) { return seen == page; });
  }
  // The standard slots, written anew and read in.
  bool standardSlotsIn() {
    standardSlots();
    refocus();
    return pageComes("taioan", std::vector<std::string>{"台灣", "臺灣"});
  }

  IBusInputContext* ic_ = nullptr;
  Client client_;
};

TEST_F(IBusEngineTest, TypedKeyComposesAndTheCommitKeysAct) {
  ASSERT_TRUE(standardSlotsIn());
  static const struct {
    const char* name;
    const char* typed;
    guint key;
    const char* commit;
  } cases[] = {
      {"Space takes the first candidate", "taioan", IBUS_KEY_space, "台灣"},
      {"Enter takes the typed text", "taioan", IBUS_KEY_Return, "taioan"},
      {"Escape drops it", "taioan", IBUS_KEY_Escape, ""},
      {"no candidate: Space takes the typed text and the space", "qqq", IBUS_KEY_space, "qqq "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client_.commits.clear();
    type(c.typed);
    EXPECT_EQ(client_.preedit, c.typed);
    EXPECT_TRUE(key(c.key));
    EXPECT_EQ(committed(), c.commit);
    EXPECT_EQ(client_.preedit, "");
    EXPECT_TRUE(client_.page.empty());
  }

  type("taioan");
  EXPECT_EQ(client_.page, (std::vector<std::string>{"台灣", "臺灣"}));
  EXPECT_EQ(client_.labels, (std::vector<std::string>{"1.", "2."}));
  EXPECT_EQ(client_.cursor, 0);
  key(IBUS_KEY_Down);
  EXPECT_EQ(client_.cursor, 1);
  key(IBUS_KEY_BackSpace);
  EXPECT_EQ(client_.preedit, "taioa");
  client_.commits.clear();
  type("n");
  EXPECT_TRUE(key(IBUS_KEY_2, IBUS_MOD1_MASK));
  EXPECT_EQ(committed(), "臺灣");
}

// What is typed survives a focus change, a switch to another engine and a
// reset from the program: the typed text is committed (IBus itself commits
// the preedit then; the engine no longer reaches the program).
TEST_F(IBusEngineTest, AFocusChangeASwitchOrAResetCommitsTheTypedText) {
  ASSERT_TRUE(standardSlotsIn());
  static const struct {
    const char* name;
    void (*leave)(IBusInputContext* ic);
  } cases[] = {
      {"focus-out", [](IBusInputContext* ic) { ibus_input_context_focus_out(ic); }},
      {"another engine",
       [](IBusInputContext* ic) { ibus_input_context_set_engine(ic, "xkb:us::eng"); }},
      {"a reset", [](IBusInputContext* ic) { ibus_input_context_reset(ic); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client_.commits.clear();
    type("taioan");
    c.leave(ic_);
    EXPECT_TRUE(waitUntil([&] { return committed() == "taioan"; }, 3000)) << committed();
    ibus_input_context_focus_in(ic_);
    ibus_input_context_set_engine(ic_, "qisong");
    settle();
    // Nothing of it is left in the engine.
    EXPECT_TRUE(waitUntil([&] { return key('t') && client_.preedit == "t"; }, 3000));
    key(IBUS_KEY_Escape);
    EXPECT_EQ(committed(), "taioan");
  }
}

TEST_F(IBusEngineTest, KeysThatStartNoKeyGoToTheClient) {
  ASSERT_TRUE(standardSlotsIn());
  for (guint keyval : {guint{'1'}, guint{IBUS_KEY_space}, guint{IBUS_KEY_Return},
                       guint{IBUS_KEY_BackSpace}, guint{IBUS_KEY_F2}, guint{IBUS_KEY_Shift_L}}) {
    SCOPED_TRACE(keyval);
    EXPECT_FALSE(key(keyval));
  }
  EXPECT_FALSE(key('a', IBUS_CONTROL_MASK));
  EXPECT_TRUE(client_.commits.empty());
  // Shift pressed and released alone switched to Latin typing: once more
  // switches back.
  EXPECT_FALSE(key(IBUS_KEY_Shift_L));
  // While composing, a shortcut or a function key commits the typed text
  // and reaches the program; punctuation follows the candidate, full-width.
  type("tai");
  EXPECT_FALSE(key(IBUS_KEY_F2));
  EXPECT_TRUE(waitUntil([&] { return committed() == "tai"; }, 3000)) << committed();
  client_.commits.clear();
  type("taioan");
  EXPECT_TRUE(key(','));
  EXPECT_TRUE(waitUntil([&] { return committed() == "台灣，"; }, 3000)) << committed();
}

TEST_F(IBusEngineTest, AltReleasesAfterAChoiceStayWithTheEngine) {
  ASSERT_TRUE(standardSlotsIn());
  type("taioan");
  ASSERT_TRUE(ibus_input_context_process_key_event(ic_, IBUS_KEY_Alt_L, 64, 0) == FALSE);
  EXPECT_TRUE(ibus_input_context_process_key_event(ic_, IBUS_KEY_1, 10, IBUS_MOD1_MASK));
  EXPECT_TRUE(ibus_input_context_process_key_event(ic_, IBUS_KEY_1, 10,
                                                   IBUS_MOD1_MASK | IBUS_RELEASE_MASK));
  EXPECT_TRUE(ibus_input_context_process_key_event(ic_, IBUS_KEY_Alt_L, 64,
                                                   IBUS_MOD1_MASK | IBUS_RELEASE_MASK));
  settle();
  EXPECT_EQ(committed(), "台灣");
  // A lone Alt press and release is the client's.
  EXPECT_FALSE(ibus_input_context_process_key_event(ic_, IBUS_KEY_Alt_L, 64, 0));
  EXPECT_FALSE(ibus_input_context_process_key_event(ic_, IBUS_KEY_Alt_L, 64,
                                                    IBUS_MOD1_MASK | IBUS_RELEASE_MASK));
}

TEST_F(IBusEngineTest, PagesTurnAndSelectionCountsFromThePage) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 20; ++i) {
    const std::string big5 = {static_cast<char>(0xa4), static_cast<char>(0x40 + i)};
    many.push_back({"ka" + std::string(1, static_cast<char>('a' + i)), big5});
  }
  build("lkt-qs1.zd", many);
  refocus();
  ASSERT_TRUE(pageComes("ka", [](const std::vector<std::string>& page) { return !page.empty(); }));
  type("ka");
  EXPECT_EQ(client_.page.size(), 9u);
  key(IBUS_KEY_Page_Down);
  EXPECT_EQ(client_.page.size(), 9u);
  const std::string tenth = client_.page[0];
  key(IBUS_KEY_Page_Down);
  EXPECT_EQ(client_.page.size(), 2u);
  key(IBUS_KEY_Page_Up);
  EXPECT_EQ(client_.page[0], tenth);
  EXPECT_TRUE(key(IBUS_KEY_1, IBUS_MOD1_MASK));
  EXPECT_EQ(committed(), tenth);
}

TEST_F(IBusEngineTest, ARaisedFlagReloadsBeforeTheNextKey) {
  ASSERT_TRUE(standardSlotsIn());
  Flag flag;
  ASSERT_TRUE(flag.read && flag.write);
  type("tai");
  build("lkt-qs3.zd", {{"taioan", "\xa4\x6a"}});  // 大
  flag.write(1);
  type("oan");
  // The next key took the flag down and began the load; on a loaded
  // machine the load may come in a few keys later.
  EXPECT_EQ(flag.read(), 0);
  key(IBUS_KEY_Escape);
  EXPECT_TRUE(pageComes("taioan", std::vector<std::string>{"台灣", "臺灣", "大"}));

  // A build that raised no flag is seen at the next focus-in.
  build("lkt-qs3.zd", {{"taioan", "\xaa\x51"}});  // 松
  type("taioan");
  EXPECT_EQ(client_.page.back(), "大");
  key(IBUS_KEY_Escape);
  refocus();
  EXPECT_TRUE(pageComes("taioan", [](const std::vector<std::string>& page) {
    return !page.empty() && page.back() == "松";
  }));
}

TEST_F(IBusEngineTest, DictionariesGoingBadUnderTheEngineDropOut) {
  ASSERT_TRUE(standardSlotsIn());
  Flag flag;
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
         const std::string bytes = zdFile(std::string("\x01"
                                                      "a\x01"
                                                      "b"),
                                          1000);
         ASSERT_TRUE(replaceFileWith(slotFile("lkt-qs1.zd").c_str(), bytes.data(), bytes.size()));
       }},
      {"a FIFO",
       [] {
         unlink(slotFile("lkt-qs1.zd").c_str());
         ASSERT_EQ(mkfifo(slotFile("lkt-qs1.zd").c_str(), 0600), 0);
       }},
      {"a directory",
       [] {
         unlink(slotFile("lkt-qs1.zd").c_str());
         ASSERT_EQ(mkdir(slotFile("lkt-qs1.zd").c_str(), 0700), 0);
       }},
      {"gone", [] { unlink(slotFile("lkt-qs1.zd").c_str()); }},
      {"huge", [] { ASSERT_EQ(truncate(slotFile("lkt-qs1.zd").c_str(), 1LL << 33), 0); }},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    standardSlots();
    flag.write(1);
    EXPECT_TRUE(pageComes("taioan", std::vector<std::string>{"台灣", "臺灣"}));
    f.spoil();
    flag.write(1);
    EXPECT_TRUE(pageComes("taioan", std::vector<std::string>{"臺灣"}));
    rmdir(slotFile("lkt-qs1.zd").c_str());
    unlink(slotFile("lkt-qs1.zd").c_str());
  }
  // The whole install directory gone: typing still works, without candidates.
  const std::string moved = installDir() + ".away";
  ASSERT_EQ(rename(installDir().c_str(), moved.c_str()), 0);
  refocus();
  client_.commits.clear();
  type("taioan");
  EXPECT_TRUE(client_.page.empty());
  key(IBUS_KEY_space);
  EXPECT_EQ(committed(), "taioan ");
  ASSERT_EQ(rename(moved.c_str(), installDir().c_str()), 0);
}

TEST_F(IBusEngineTest, AKeyStormKeepsEveryRule) {
  standardSlots();
  // A fixed seed, so a failing run can be repeated key for key.
  std::mt19937 random(7);
  const guint specials[] = {IBUS_KEY_space,     IBUS_KEY_Return, IBUS_KEY_Escape,
                            IBUS_KEY_BackSpace, IBUS_KEY_Left,   IBUS_KEY_Right,
                            IBUS_KEY_Up,        IBUS_KEY_Down,   IBUS_KEY_Page_Up,
                            IBUS_KEY_Page_Down, IBUS_KEY_F5};
  Flag flag;
  for (int i = 0; i < 2000; ++i) {
    // Out of 100: 70 typed characters, 25 special keys, 3 choices with Alt and a digit from 1 to
    // 9, 2 raised flags. The flags make reloads fall in the middle of compositions.
    const unsigned pick = random() % 100;
    if (pick < 70)
      key(static_cast<guchar>("taioanchg-5 2,"[random() % 14]));
    else if (pick < 95)
      key(specials[random() % (sizeof specials / sizeof *specials)]);
    else if (pick < 98)
      key(IBUS_KEY_1 + random() % 9, IBUS_MOD1_MASK);
    else
      flag.write(1);
    // Checked after every step, so the run stops at the first one that breaks a limit. The size is
    // in bytes.
    ASSERT_LE(client_.preedit.size(), 32u);
    ASSERT_LE(client_.page.size(), 9u);
  }
}

// The settings fcitx5's configuration tool saves, read by the engine at its
// start and at a focus-in after the file changed; a file that is missing,
// malformed or no regular file of a sensible size gives the defaults.
TEST_F(IBusEngineTest, TheSettingsOfFcitx5sConfigurationToolHoldHereToo) {
  standardSlots();
  build("lkt-qs3.zd", {{"tai5-oan5", "\xa4\x6a"}});  // 大
  refocus();
  ASSERT_TRUE(pageComes("taioan", std::vector<std::string>{"台灣", "臺灣", "大"}));
  const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/fcitx5/conf";
  ASSERT_TRUE(makeUserFolders(folder));
  const std::string conf = folder + "/qisong.conf";
  struct Press {
    guint keyval;
    guint state = 0;
  };
  const Press focusChange{0};
  static const std::string kDefaults = "台灣，";
  const struct {
    const char* name;
    std::string text;  // "" for no file
    void (*make)(const std::string& path);
    size_t pageSize;
    std::vector<Press> keys;
    std::string commit;
  } cases[] = {
      {"no file", "", nullptr, 3, {{','}}, kDefaults},
      {"a page of two", "PageSize=2\n", nullptr, 2, {{IBUS_KEY_Page_Down}, {IBUS_KEY_space}}, "大"},
      {"Control chooses",
       "Chooser=Control\n",
       nullptr,
       3,
       {{IBUS_KEY_2, IBUS_CONTROL_MASK}},
       "臺灣"},
      {"half-width punctuation", "FullWidthPunctuation=False\n", nullptr, 3, {{','}}, "台灣,"},
      {"no Latin switch",
       "LatinKey=None\n",
       nullptr,
       3,
       {{IBUS_KEY_Escape},
        {IBUS_KEY_Shift_L},
        {'t'},
        {'a'},
        {'i'},
        {'o'},
        {'a'},
        {'n'},
        {IBUS_KEY_space}},
       "台灣"},
      {"recent first",
       "CandidateOrder=\"Most recently chosen first\"\n",
       nullptr,
       3,
       {{IBUS_KEY_3, IBUS_MOD1_MASK}, {'t'}, {'a'}, {'i'}, {'o'}, {'a'}, {'n'}, {IBUS_KEY_space}},
       "大大"},
      {"the typed text on a focus-out", "", nullptr, 3, {focusChange}, "taioan"},
      {"nothing on a focus-out", "OnLeave=Nothing\n", nullptr, 3, {focusChange}, ""},
      // IBus has detached the engine from the program by then: the typed
      // text is what it can commit.
      {"the highlighted candidate on a focus-out is the typed text on IBus",
       "OnLeave=\"Highlighted candidate\"\n",
       nullptr,
       3,
       {focusChange},
       "taioan"},
      {"malformed",
       "PageSize =2\n" + std::string("\0\xff\xfe\n", 4) +
           "FullWidthPunctuation=false\n[x]\nPageSize=2\n",
       nullptr,
       3,
       {{','}},
       kDefaults},
      {"a FIFO",
       "",
       [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       3,
       {{','}},
       kDefaults},
      {"a link to /dev/zero",
       "",
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
       3,
       {{','}},
       kDefaults},
      {"huge",
       "",
       [](const std::string& p) {
         writeFile(p, "PageSize=2\nFullWidthPunctuation=False\n" + std::string(1 << 20, '#'));
       },
       3,
       {{','}},
       kDefaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(conf.c_str());
    if (!c.text.empty()) writeFile(conf, c.text);
    if (c.make) c.make(conf);
    refocus();
    client_.commits.clear();
    type("taioan");
    EXPECT_EQ(client_.page.size(), c.pageSize);
    for (const Press& p : c.keys) {
      if (p.keyval) {
        key(p.keyval, p.state);
      } else {
        ibus_input_context_focus_out(ic_);
        waitUntil([&] { return !client_.commits.empty(); }, 300);
        ibus_input_context_focus_in(ic_);
        settle();
      }
    }
    waitUntil([&] { return committed() == c.commit; }, 1000);
    EXPECT_EQ(committed(), c.commit);
    key(IBUS_KEY_Escape);
  }
  unlink(conf.c_str());
  refocus();
}

// In a password or PIN field, one shown as text too, every key is the
// program's: nothing is composed, and nothing goes to the recent choices.
TEST_F(IBusEngineTest, PasswordAndPinFieldsTakeNoKeyAndRecordNothing) {
  standardSlots();
  const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/fcitx5/conf";
  ASSERT_TRUE(makeUserFolders(folder));
  writeFile(folder + "/qisong.conf", "CandidateOrder=\"Most recently chosen first\"\n");
  refocus();
  const std::string recent = std::string(std::getenv("XDG_DATA_HOME")) + "/qisong/recent-choices";
  unlink(recent.c_str());
  for (guint purpose : {guint{IBUS_INPUT_PURPOSE_PASSWORD}, guint{IBUS_INPUT_PURPOSE_PIN}}) {
    SCOPED_TRACE(purpose);
    type("tai");
    ibus_input_context_set_content_type(ic_, purpose, IBUS_INPUT_HINT_NONE);
    settle();
    client_.commits.clear();
    for (guint keyval : {guint{'t'}, guint{'a'}, guint{'i'}, guint{'o'}, guint{'a'}, guint{'n'},
                         guint{IBUS_KEY_space}, guint{IBUS_KEY_Tab}, guint{','},
                         guint{IBUS_KEY_KP_5}, guint{IBUS_KEY_Shift_L}, guint{IBUS_KEY_Return}})
      EXPECT_FALSE(key(keyval)) << keyval;
    EXPECT_FALSE(key(IBUS_KEY_2, IBUS_MOD1_MASK));
    EXPECT_EQ(committed(), "");
    EXPECT_EQ(client_.preedit, "");
    EXPECT_TRUE(client_.page.empty());
    ibus_input_context_set_content_type(ic_, IBUS_INPUT_PURPOSE_FREE_FORM, IBUS_INPUT_HINT_NONE);
    settle();
    type("taioan");
    EXPECT_EQ(client_.preedit, "taioan");  // no Latin switch, no composition left behind
    key(IBUS_KEY_Escape);
  }
  g_usleep(100000);
  EXPECT_FALSE(g_file_test(recent.c_str(), G_FILE_TEST_EXISTS));
  // Out of the field the choices are recorded again.
  type("taioan");
  key(IBUS_KEY_space);
  EXPECT_TRUE(waitUntil([&] { return g_file_test(recent.c_str(), G_FILE_TEST_EXISTS); }, 3000));
  unlink((folder + "/qisong.conf").c_str());
  unlink(recent.c_str());
  refocus();
}

// Programs take commits differently. Qt's plugin drops what arrives while
// its window has no focus object, as the daemon's commit of the preedit at
// a focus-out does: its context gets the typed text again at its next
// focus-in, and not another context that had the focus meanwhile.
// ibus-x11 may hand a key let through before the commit made with it: for
// it the engine sends such a key on after the commit.
TEST_F(IBusEngineTest, EachClientGetsTheTextAsItCanTakeIt) {
  standardSlots();
  build("lkt-ib1.zd", {{"1st", "\xa4\x40"}});
  refocus();
  auto open = [&](const char* name, Client* client) {
    IBusInputContext* ic = ibus_bus_create_input_context(bus, name);
    ibus_input_context_set_capabilities(ic, IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_FOCUS);
    client->connect(ic);
    ibus_input_context_focus_in(ic);
    ibus_input_context_set_engine(ic, "qisong");
    waitUntil([&] {
      IBusEngineDesc* desc = ibus_input_context_get_engine(ic);
      return desc && std::string(ibus_engine_desc_get_name(desc)) == "qisong";
    });
    // The daemon names the client from the engine's second focus-in on.
    ibus_input_context_focus_out(ic);
    ibus_input_context_focus_in(ic);
    settle();
    return ic;
  };
  auto press = [&](IBusInputContext* ic, guint keyval) {
    const bool taken = ibus_input_context_process_key_event(ic, keyval, 0, 0);
    ibus_input_context_process_key_event(ic, keyval, 0, IBUS_RELEASE_MASK);
    settle();
    return taken;
  };
  auto joined = [](const Client& c) {
    std::string all;
    for (const auto& commit : c.commits) all += "[" + commit + "]";
    return all;
  };

  Client qt, other;
  IBusInputContext* qtIc = open("QIBusInputContext", &qt);
  IBusInputContext* otherIc = open("gtk3-im:other", &other);
  ibus_input_context_focus_in(qtIc);
  settle();
  for (char c : std::string("taioan")) press(qtIc, static_cast<guchar>(c));
  ibus_input_context_focus_out(qtIc);
  ibus_input_context_focus_in(otherIc);
  settle();
  // The first is the daemon's, which Qt drops.
  EXPECT_TRUE(waitUntil([&] { return joined(qt) == "[taioan]"; }, 3000)) << joined(qt);
  ibus_input_context_focus_out(otherIc);
  ibus_input_context_focus_in(qtIc);
  EXPECT_TRUE(waitUntil([&] { return joined(qt) == "[taioan][taioan]"; }, 3000)) << joined(qt);
  EXPECT_EQ(joined(other), "");
  // Once.
  ibus_input_context_focus_out(qtIc);
  ibus_input_context_focus_in(qtIc);
  settle();
  EXPECT_EQ(joined(qt), "[taioan][taioan]");
  // A program of another kind gets the daemon's commit only.
  ibus_input_context_focus_in(otherIc);
  settle();
  for (char c : std::string("taioan")) press(otherIc, static_cast<guchar>(c));
  ibus_input_context_focus_out(otherIc);
  ibus_input_context_focus_in(otherIc);
  EXPECT_TRUE(waitUntil([&] { return joined(other) == "[taioan]"; }, 3000)) << joined(other);
  g_usleep(200000);
  settle();
  EXPECT_EQ(joined(other), "[taioan]");

  // A number and Return: through ibus-x11 the Return is sent on after the
  // commit; elsewhere it is let through.
  Client xim;
  IBusInputContext* ximIc = open("xim", &xim);
  for (char c : std::string("123")) EXPECT_TRUE(press(ximIc, static_cast<guchar>(c)));
  EXPECT_TRUE(press(ximIc, IBUS_KEY_Return));
  EXPECT_TRUE(waitUntil([&] { return !xim.forwarded.empty(); }, 3000));
  EXPECT_EQ(joined(xim), "[123]");
  EXPECT_EQ(xim.forwarded, std::vector<guint>{IBUS_KEY_Return});
  ibus_input_context_focus_in(otherIc);
  settle();
  other.commits.clear();
  for (char c : std::string("123")) press(otherIc, static_cast<guchar>(c));
  EXPECT_FALSE(press(otherIc, IBUS_KEY_Return));
  EXPECT_EQ(joined(other), "[123]");
  EXPECT_TRUE(other.forwarded.empty());
  for (IBusInputContext* ic : {qtIc, otherIc, ximIc}) {
    ibus_proxy_destroy(IBUS_PROXY(ic));
    g_object_unref(ic);
  }
  unlink(slotFile("lkt-ib1.zd").c_str());
  ibus_input_context_focus_in(ic_);
  refocus();
}

// A dictionary far too large to read between two keys: the keys typed while
// it loads get the dictionaries already in, none is lost, and the new one is
// swapped in between keys as soon as it is read, with no focus change.
// IBus knows the settings window as the engine's setup program, which the
// desktop's input settings start from 青松's Preferences; a build without
// the window names none.
TEST_F(IBusEngineTest, TheSettingsWindowIsTheEnginesSetup) {
  IBusEngineDesc* desc = ibus_input_context_get_engine(ic_);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(std::string(ibus_engine_desc_get_setup(desc)), IBUS_SETUP_PATH);
}

// Bytes past the key's limit are refused, and the panel says how many, as
// fcitx5's does; Escape takes the note away with the typed text.
TEST_F(IBusEngineTest, AFullKeySaysSoBesideTheCandidates) {
  for (int i = 0; i < 35; ++i) key(IBUS_KEY_a);
  ASSERT_TRUE(waitUntil([&] { return !client_.aux.empty(); }));
  EXPECT_EQ(client_.aux, "A key holds at most 32 bytes; 3 more were not taken");
  EXPECT_EQ(client_.preedit, std::string(32, 'a'));
  key(IBUS_KEY_Escape);
  EXPECT_TRUE(waitUntil([&] { return client_.aux.empty(); }));
}

// A mode switched is said beside the caret, as fcitx5 shows the engine's
// information, until the next key.
TEST_F(IBusEngineTest, ASwitchedModeIsSaidUntilTheNextKey) {
  key(IBUS_KEY_period, IBUS_CONTROL_MASK);
  ASSERT_TRUE(waitUntil([&] { return !client_.aux.empty(); }));
  EXPECT_EQ(client_.aux, "青松 Half-width punctuation");
  key(IBUS_KEY_Escape);
  EXPECT_TRUE(waitUntil([&] { return client_.aux.empty(); }));
  key(IBUS_KEY_period, IBUS_CONTROL_MASK);
  ASSERT_TRUE(waitUntil([&] { return !client_.aux.empty(); }));
  EXPECT_EQ(client_.aux, "青松");
  key(IBUS_KEY_Escape);
  EXPECT_TRUE(waitUntil([&] { return client_.aux.empty(); }));
}

TEST_F(IBusEngineTest, KeysTypedWhileADictionaryLoadsGetTheOnesIn) {
  ASSERT_TRUE(standardSlotsIn());
  // The small ones in first.
  ASSERT_TRUE(waitUntil([&] {
    type("taioan");
    const bool in = client_.page.size() == 2;
    key(IBUS_KEY_Escape);
    return in;
  }));
  std::vector<std::pair<std::string, std::string>> many;
  std::mt19937 random(3);
  for (int i = 0; i < 1000000; ++i) {
    std::string k = "zq";
    for (int j = 0; j < 7; ++j) k += static_cast<char>('a' + random() % 26);
    many.push_back({k, "\xa4\x40"});
  }
  many.push_back({"tai5-oan5", "\xa4\x6a"});  // 大
  build("lkt-qs3.zd", many);
  many = {};
  // The focus-in that begins the load and the keys go out at once, as a
  // typist's would, without waiting for the engine's answers.
  ibus_input_context_focus_out(ic_);
  ibus_input_context_focus_in(ic_);
  int answered = 0;
  for (char c : std::string("taioan"))
    for (guint state : {0u, guint{IBUS_RELEASE_MASK}})
      ibus_input_context_process_key_event_async(
          ic_, static_cast<guchar>(c), 0, state, -1, nullptr,
          +[](GObject*, GAsyncResult*, gpointer count) { ++*static_cast<int*>(count); }, &answered);
  ASSERT_TRUE(waitUntil([&] { return answered == 12; }));
  settle();
  EXPECT_EQ(client_.preedit, "taioan");
  const std::vector<std::string> first = client_.page;
  if (first.size() == 2) {
    EXPECT_EQ(first, (std::vector<std::string>{"台灣", "臺灣"}));
  } else {
    ADD_FAILURE() << "the load was over before the keys: " << first.size();
  }
  key(IBUS_KEY_Escape);
  EXPECT_TRUE(waitUntil(
      [&] {
        type("taioan");
        const bool in = client_.page.size() == 3;
        key(IBUS_KEY_Escape);
        return in;
      },
      30000));
  EXPECT_EQ(client_.page.size(), 0u);
  type("taioan");
  EXPECT_EQ(client_.page, (std::vector<std::string>{"台灣", "臺灣", "大"}));
  key(IBUS_KEY_Escape);
  unlink(slotFile("lkt-qs3.zd").c_str());
  refocus();
}

// Set by main when it starts the daemon; enginePid() uses it to tell this daemon's engine from one
// of the user's own session.
GPid daemonPid = 0;

// The engine process, the daemon's child of that name.
pid_t enginePid() {
  // Returns 0 when there is no such process. If /proc cannot be opened the loop does not run.
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  pid_t found = 0;
  while (const gchar* name = proc ? g_dir_read_name(proc) : nullptr) {
    gchar* text = nullptr;
    const std::string stat = std::string("/proc/") + name + "/stat";
    // Most names without a readable stat are not processes, and a process may end between the
    // listing and the read; both are passed over.
    if (!g_file_get_contents(stat.c_str(), &text, nullptr, nullptr)) continue;
    // pid (comm) state ppid ...
    const std::string line = text;
    g_free(text);
    // The last parenthesis, because the process name in front of it may contain some itself.
    const size_t close = line.rfind(')');
    // Linux keeps 15 characters of a process name, and "ibus-engine-qis" is exactly that many; the
    // full name would not be found.
    if (close == std::string::npos || line.find("(ibus-engine-qis") == std::string::npos) continue;
    // From the parenthesis: a space, the one-letter state, a space, then the parent's pid, hence
    // 4. In ") S 1234" that is the 1.
    if (std::atoi(line.c_str() + close + 4) == daemonPid) found = std::atoi(name);
  }
  if (proc) g_dir_close(proc);
  return found;
}

// Run last: the engine process killed mid-composition. The context then
// passes keys on as they are (ibus-daemon leaves it without an engine);
// choosing the engine again starts a new process, which reads the
// dictionaries afresh and types from a clean state.
TEST_F(IBusEngineTest, ZzAKilledEngineIsStartedAgainWhenChosen) {
  ASSERT_TRUE(standardSlotsIn());
  type("taioan");
  ASSERT_EQ(client_.preedit, "taioan");
  const pid_t engine = enginePid();
  ASSERT_GT(engine, 0);
  ASSERT_EQ(kill(engine, SIGKILL), 0);
  EXPECT_TRUE(waitUntil([&] { return enginePid() != engine; }));
  g_usleep(300000);
  settle();
  EXPECT_FALSE(key('t'));
  ibus_input_context_set_engine(ic_, "qisong");
  refocus();
  client_.commits.clear();
  EXPECT_TRUE(waitUntil([&] {
    ibus_input_context_reset(ic_);
    return key('t') && client_.preedit == "t";
  }));
  EXPECT_NE(enginePid(), engine);
  // The new engine reads the dictionaries afresh, on its loading thread.
  key(IBUS_KEY_Escape);
  ASSERT_TRUE(pageComes("taioan", std::vector<std::string>{"台灣", "臺灣"}));
  type("taioan");
  key(IBUS_KEY_space);
  EXPECT_EQ(committed(), "台灣");
}

}  // namespace

// Sets up the directories, then the environment, then the session bus, then ibus-daemon, and
// connects before any test runs. The order counts: child processes inherit the environment as it
// is when they start, and ibus-daemon needs the session bus.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (access(IBUS_DAEMON, X_OK) != 0) {
    std::printf("SKIP: %s is not installed\n", IBUS_DAEMON);
    // 77 is the exit code by which test harnesses such as Automake's count a test as skipped
    // rather than failed.
    return 77;
  }
  TempDir dir;
  RuntimeDir runtime(dir);
  home = &dir;
  unsetenv("QISONG_SYSTEM_DIR");
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  mkdir((dir.path() + "/drives/c/WINDOWS").c_str(), 0700);
  mkdir(system.c_str(), 0700);
  // The copy stands where Flag loads C:\WINDOWS\SYSTEM32\qs32zd.dll from.
  if (!CopyFileA(QS32ZD_PATH, (system + "/qs32zd.dll").c_str(), false)) return 1;
  dir.qisong();

  // The daemon finds the engine by its component, as the registration writes it.
  const std::string components = dir.path() + "/components";
  mkdir(components.c_str(), 0700);
  writeFile(components + "/qisong.xml", ibusComponentDescription(IBUS_ENGINE_PATH, "qisong"));
  const std::string address = "unix:path=" + dir.path() + "/ibus";
  setenv("HOME", dir.path().c_str(), 1);
  // IBus's own components too, for its keyboard engine to switch to.
  setenv("IBUS_COMPONENT_PATH", (components + ":/usr/share/ibus/component").c_str(), 1);
  // Read by this process's IBus client library as well as by the children, so it must be set
  // before ibus_init().
  setenv("IBUS_ADDRESS", address.c_str(), 1);
  // Keeps GSettings in memory, so the user's own settings are neither read nor changed.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // ibus-daemon owns a name on the session bus and ends without one: a
  // session bus of the test's own.
  const std::string session = "unix:path=" + dir.path() + "/session";
  // A named string, because busArgs keeps a bare pointer into it; a temporary would be gone before
  // the spawn.
  const std::string sessionOption = "--address=" + session;
  gchar* busArgs[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                      const_cast<gchar*>("--nofork"), const_cast<gchar*>(sessionOption.c_str()),
                      nullptr};
  GPid sessionPid = 0;
  // Without automatic reaping, GLib leaves the child for the waitpid() at the end.
  if (!g_spawn_async(nullptr, busArgs, nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                     nullptr, nullptr, &sessionPid, nullptr)) {
    std::printf("SKIP: dbus-daemon did not start\n");
    return 77;
  }
  // The bus is ready for clients once its socket exists; this waits up to 5 seconds for it.
  for (int i = 0; i < 100 && access((dir.path() + "/session").c_str(), F_OK) != 0; ++i)
    g_usleep(50000);
  setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
  const std::string addressOption = "--address=" + address;
  // No panel and no settings service are started, and without a cache the daemon reads the
  // component files afresh, the one written above among them.
  gchar* daemonArgs[] = {const_cast<gchar*>(IBUS_DAEMON),
                         const_cast<gchar*>("--panel=disable"),
                         const_cast<gchar*>("--config=disable"),
                         const_cast<gchar*>("--emoji-extension=disable"),
                         const_cast<gchar*>("--cache=none"),
                         const_cast<gchar*>(addressOption.c_str()),
                         nullptr};
  if (!g_spawn_async(nullptr, daemonArgs, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                     &daemonPid, nullptr)) {
    std::fprintf(stderr, "ibus-daemon did not start\n");
    return 1;
  }
  ibus_init();
  int result = 1;
  // Up to 100 tries, 100 ms apart, while the daemon gets its socket ready. An unconnected bus
  // object is given up and the next try makes a new one.
  for (int i = 0; i < 100 && !bus; ++i) {
    IBusBus* tried = ibus_bus_new();
    if (ibus_bus_is_connected(tried)) {
      bus = tried;
    } else {
      g_object_unref(tried);
      g_usleep(100000);
    }
  }
  if (!bus) {
    std::fprintf(stderr, "no connection to ibus-daemon\n");
  } else {
    result = RUN_ALL_TESTS();
    ibus_bus_exit(bus, FALSE);
  }
  // The daemon goes first, as it would end by itself once its session bus is gone. Both are waited
  // for, so neither still uses the temporary directory when dir is destroyed on return.
  kill(daemonPid, SIGTERM);
  waitpid(daemonPid, nullptr, 0);
  g_spawn_close_pid(daemonPid);
  kill(sessionPid, SIGTERM);
  waitpid(sessionPid, nullptr, 0);
  g_spawn_close_pid(sessionPid);
  return result;
}
