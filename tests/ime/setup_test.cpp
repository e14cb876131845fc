// SPDX-License-Identifier: LGPL-2.1-or-later
// The IBus engine's settings window, on a display of the test's own: it
// shows the settings file, saves every change to it as fcitx5 would, says
// a save that failed, and speaks English or traditional Chinese.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ime/i18n.h"
#include "ime/ibus/setupwindow.h"
#include "ime/imelog.h"
#include "ime/settingsfile.h"
#include "ime/settingssave.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace {

// Filled through capture() and cleared only in SetUp, not in open(), so the counts in a test run
// over every window it opens.
std::vector<std::string> logged;
void capture(std::string_view line) { logged.emplace_back(line); }

// Walks the widget tree depth first, each parent before its children. The pointers gathered are
// borrowed from the window and die with it.
void collect(GtkWidget* widget, std::vector<GtkWidget*>* all) {
  all->push_back(widget);
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) collect(GTK_WIDGET(c->data), all);
    // The list is the caller's to free, but the widgets in it still belong to their container.
    g_list_free(children);
  }
}

class SetupWindow : public testing::Test {
 protected:
  void SetUp() override {
    // Only a name so far: neither the file nor its folders exist until a test or a save makes
    // them.
    path_ = dir_.path() + "/config/fcitx5/conf/qisong.conf";
    logged.clear();
    setImeLogSink(capture);
  }
  void TearDown() override {
    // The window goes while the sink is still set, so a line logged during its destruction still
    // reaches capture().
    if (window_) gtk_widget_destroy(window_);
    setImeLogSink(nullptr);
  }
  // Builds a new window from the file as it now stands, then runs the events waiting. Widgets
  // found in the former window must not be used after this.
  void open() {
    if (window_) gtk_widget_destroy(window_);
    window_ = newSetupWindow(path_);
    gtk_widget_show_all(window_);
    while (gtk_events_pending()) gtk_main_iteration();
  }
  // Finds a control by its GTK widget name, the first match winning. A name not found fails the
  // test without stopping it, and the caller gets null.
  GtkWidget* control(const char* name) {
    std::vector<GtkWidget*> all;
    collect(window_, &all);
    for (GtkWidget* w : all)
      if (std::string(gtk_widget_get_name(w)) == name) return w;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
  }
  // Gathers what a user could read: label texts, and of each combo box only the value now chosen.
  // The other values of a combo box are not in it.
  std::vector<std::string> texts() {
    std::vector<GtkWidget*> all;
    collect(window_, &all);
    std::vector<std::string> out;
    for (GtkWidget* w : all) {
      if (GTK_IS_LABEL(w)) out.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
      if (GTK_IS_COMBO_BOX_TEXT(w)) {
        gchar* active = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
        // GTK gives null when no row is chosen, and a string cannot be built from null.
        out.emplace_back(active ? active : "");
        g_free(active);
      }
    }
    return out;
  }
  static bool has(const std::vector<std::string>& all, const std::string& text) {
    for (const auto& t : all)
      if (t == text) return true;
    return false;
  }
  // A new SettingsFile each time, so nothing remembered from an earlier look can hide what is on
  // disk.
  ImeSettings saved() {
    ImeSettings s;
    SettingsFile(path_).refresh(&s);
    return s;
  }

  TempDir dir_;
  std::string path_;
  GtkWidget* window_ = nullptr;
};

TEST_F(SetupWindow, ShowsWhatTheFileHolds) {
  ImeSettings s;
  s.pageSize = 4;
  s.chooser = ImeSettings::Chooser::Control;
  s.fullWidth = false;
  s.onLeave = ImeSettings::OnLeave::Nothing;
  s.latinKey = ImeSettings::LatinKey::RightShift;
  s.order = ImeSettings::Order::Recent;
  // An empty string means the save worked. The folders above the file are not there yet, so this
  // save has to make them too.
  ASSERT_EQ(saveSettings(path_, s), "");
  open();
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(control("PageSize"))), 4);
  // The number is the row in the combo box, counted from 0: Control is the second row. Reordering
  // the rows in the window means changing these numbers.
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(control("Chooser"))), 1);
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control("FullWidthPunctuation"))));
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(control("OnLeave"))), 2);
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(control("LatinKey"))), 2);
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(control("CandidateOrder"))), 1);
  // Opening saves nothing.
  struct stat before, after;
  // A save that puts a new file in the old one's place changes the inode number, so an equal
  // number before and after the second open() shows no such save.
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  open();
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// Each change is in the file at once, read as the engine reads it; the
// other settings stay. With no file yet the window shows the defaults and
// makes the folders.
TEST_F(SetupWindow, EachChangeIsSavedAtOnce) {
  using S = ImeSettings;
  // The rows run in order on one window. Each must move its control to a value it does not hold
  // yet, since GTK signals no change otherwise; hence OnLeave goes to 1, then 2.
  static const struct {
    const char* name;
    std::function<void(GtkWidget*)> change;
    void (*expect)(S*);
  } cases[] = {
      {"PageSize", [](GtkWidget* w) { gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), 5); },
       [](S* s) { s->pageSize = 5; }},
      {"Chooser", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(w), 1); },
       [](S* s) { s->chooser = S::Chooser::Control; }},
      {"FullWidthPunctuation",
       [](GtkWidget* w) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), FALSE); },
       [](S* s) { s->fullWidth = false; }},
      {"OnLeave", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(w), 1); },
       [](S* s) { s->onLeave = S::OnLeave::Highlighted; }},
      {"OnLeave", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(w), 2); },
       [](S* s) { s->onLeave = S::OnLeave::Nothing; }},
      {"LatinKey", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(w), 1); },
       [](S* s) { s->latinKey = S::LatinKey::LeftShift; }},
      {"LatinKey", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(w), 3); },
       [](S* s) { s->latinKey = S::LatinKey::None; }},
      {"CandidateOrder", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(w), 1); },
       [](S* s) { s->order = S::Order::Recent; }},
  };
  open();
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(control("PageSize"))), 9);
  EXPECT_EQ(access(path_.c_str(), F_OK), -1);
  // Starts at the defaults and gathers every row's change: by the third row it has page size 5,
  // Control and half-width punctuation. Comparing the whole of it catches a save that loses an
  // earlier change.
  S expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No events are run between the change and the reading below, so the save has to happen within
    // the change itself.
    c.change(control(c.name));
    c.expect(&expected);
    EXPECT_TRUE(saved() == expected) << readFile(path_);
  }
  // Values with spaces quoted, as fcitx5 writes them.
  EXPECT_NE(readFile(path_).find("CandidateOrder=\"Most recently chosen first\""),
            std::string::npos)
      << readFile(path_);
  EXPECT_TRUE(logged.empty());
}

// A file that cannot be written is said at the foot of the window and
// logged once, however many changes fail; a save that works again clears it.
TEST_F(SetupWindow, AFailedSaveIsSaidOnce) {
  // Opened before the folder is put in place, so the failures come from saving and not from
  // reading the file at the start.
  open();
  // A folder where the file goes.
  ASSERT_TRUE(std::filesystem::create_directories(path_));
  // Two changes, 3 and then 4, make two failed saves, yet one logged line is expected.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(control("PageSize")), 3);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(control("PageSize")), 4);
  const std::string status = gtk_label_get_text(GTK_LABEL(control("Status")));
  EXPECT_NE(status, "");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(path_), std::string::npos) << logged[0];
  // Takes away only the folder standing in the file's place; those above it stay for the next
  // save.
  rmdir(path_.c_str());
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(control("PageSize")), 5);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(control("Status"))), "");
  EXPECT_EQ(saved().pageSize, 5u);
  EXPECT_EQ(logged.size(), 1u);
}

// The labels, values and title in the user's language.
TEST_F(SetupWindow, SpeaksEnglishOrTraditionalChinese) {
  // The last four texts of each case are chosen values, not labels, and they are the defaults, so
  // the file must hold defaults whenever a case opens the window.
  static const struct {
    const char* language;
    const char* title;
    std::vector<std::string> shown;
  } cases[] = {
      {"en",
       "青松 (Qisong) settings",
       {"Candidates per page", "Key held with 1–9 to choose a candidate",
        "Full-width punctuation by default", "Committed at a switch-off or focus-out",
        "Shift key that, pressed alone, switches to Latin", "Candidate order", "Alt", "Typed text",
        "Either Shift", "Tables"}},
      {"zh_TW",
       "青松設定",
       {"每頁候選數", "選字：與 1–9 同按的鍵", "預設全形標點", "切換或移開焦點時送出",
        "單按切換英文的 Shift 鍵", "候選次序", "Alt 鍵", "所打的羅馬字", "左右 Shift 皆可",
        "依對照表次序"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Set before open(), as the texts are fetched while the window is built. gettext ignores
    // LANGUAGE in the plain "C" locale, so another is set below.
    ScopedEnv language("LANGUAGE", c.language);
    setlocale(LC_ALL, "C.UTF-8");
    open();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), c.title);
    const std::vector<std::string> all = texts();
    for (const std::string& text : c.shown) EXPECT_TRUE(has(all, text)) << text;
    // The file holds the names fcitx5 reads, whatever the language.
    gtk_combo_box_set_active(GTK_COMBO_BOX(control("OnLeave")), 1);
    EXPECT_NE(readFile(path_).find("OnLeave=\"Highlighted candidate\""), std::string::npos);
    // Back to the first row, because the next language opens on this same file and expects the
    // typed text as the value shown.
    gtk_combo_box_set_active(GTK_COMBO_BOX(control("OnLeave")), 0);
  }
  // The locale belongs to the whole process, so it is put back for tests that run after this one.
  setlocale(LC_ALL, "C");
}

}  // namespace

// GTK must be started before any test builds a widget, so the program has its own main. GoogleTest
// takes its own flags out of the arguments first.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The build's catalogues; gtk_init takes the locale of the environment.
  setenv("QISONG_LOCALEDIR", QISONG_TEST_LOCALEDIR, 1);
  // Unlike gtk_init, this returns false when no display can be opened, so the reason can be
  // printed and the run ends as failed, not skipped.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "setup_test: no display\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
