// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/formdesc.h"

#include <cstring>

#include "editor/core/texts.h"

namespace {

// Lays out the editor's windows as constant tables and answers questions about them. The control
// and menu arrays come first, because the forms further down hold spans over them; a span owns
// nothing, so the arrays must last as long as the forms. The functions at the end work from the
// same tables: two derive a slot button's place and caption from its number, two find an entry by
// name and return a pointer into the table itself.
constexpr Font kSans{"MS Sans Serif", 11};
constexpr Font kMing12{"細明體", 12};
constexpr Font kMing16{"細明體", 16};

// The tops passed in, 8, 32 and 56, must stay equal to the three row tops that slotButtonPlace
// derives from SpeedButton, or the labels no longer line up with their rows. The right edge, 84,
// leaves 4 pixels before the first button at 88.
constexpr Place rowLabel(int top) { return {0, top, 84, 17}; }
// The last slot button of a row ends at 88 + 16 * 9 + 17 = 249, so a left of 256 clears it; the
// right edge, 361, stays short of the file names at 368.
constexpr Place panelButton(int top) { return {256, top, 105, 25}; }
constexpr Place dialogButton(int left, int top) { return {left, top, 75, 25}; }

// The main window: a band of 105 pixels at the top holding the slot
// buttons, the command buttons and the file names, the text area under
// it, the status bar and the progress bar at the bottom.
const Control kMainControls[] = {
    {"Panel1",
     Kind::Band,
     "",
     {0, 0, 0, 105},
     Align::Left,
     Command::None,
     {},
     Role::Plain,
     Dock::Top},
    {"Label3", Kind::Label, "青松順序", rowLabel(8), Align::Right},
    {"Label4", Kind::Label, "一般拼音順序", rowLabel(32), Align::Right},
    {"Label5", Kind::Label, "ASCII 順序", rowLabel(56), Align::Right},
    {"SpeedButton", Kind::SlotButtons, "", {88, 8, 17, 17}},
    {"bnJejok1",
     Kind::Button,
     "製作  對照表 (F3)",
     panelButton(8),
     Align::Centre,
     Command::Build,
     {},
     Role::NoFocus},
    {"bnSort1",
     Kind::Button,
     "資料 ASCII 排序",
     panelButton(40),
     Align::Centre,
     Command::Sort,
     {},
     Role::NoFocus},
    {"bn4save",
     Kind::Button,
     "儲存  資料 (F2)",
     panelButton(72),
     Align::Centre,
     Command::SaveKeepingCaret,
     {},
     Role::NoFocus},
    {"Label1", Kind::Label, "輸出 檔案名", {368, 8, 129, 17}},
    {"ed4ofn1",
     Kind::FileName,
     "",
     {368, 24, 129, 21},
     Align::Left,
     Command::None,
     {"MS Sans Serif", 13}},
    {"Label2", Kind::Label, "資料 檔案名", {368, 56, 129, 17}},
    {"ed4ifn1",
     Kind::FileName,
     "",
     {368, 72, 129, 21},
     Align::Left,
     Command::None,
     {"MS Sans Serif", 13}},
    {"Label6", Kind::Label, "資料：", {8, 86, 60, 17}},
    {"mm4indata1",
     Kind::Memo,
     "",
     {},
     Align::Left,
     Command::None,
     {"MS Sans Serif", 16},
     Role::Plain,
     Dock::Fill},
    {"StatusBar1",
     Kind::StatusBar,
     "",
     {0, 0, 0, 17},
     Align::Left,
     Command::None,
     {},
     Role::Plain,
     Dock::Bottom},
    {"ProgressBar1",
     Kind::ProgressBar,
     "",
     {0, 0, 0, 9},
     Align::Left,
     Command::None,
     {},
     Role::Plain,
     Dock::Bottom},
};

// The separator still has a name, so menuItemNamed can return it; its caption is then null and its
// command None.
const MenuItem kFileItems[] = {
    {"mn4save1", "儲存 資料 (&S)", Command::Save, {"F2"}},
    {"mn4jejok1", "製作 對照表(&J)", Command::Build, {"F3"}},
    {"mn4sj1", "儲存 並 製作 (&A)", Command::SaveAndBuild, {"F5"}},
    {"N1", nullptr},
    {"mn4exi1", "結束程式 (&X)", Command::Exit},
};

// Where an item has two keys their order matters, as the menu shows the first: Redo shows Ctrl+Y
// and also answers to Ctrl+Shift+Z.
const MenuItem kEditItems[] = {
    {"mnUndo1", "復原 (&U)", Command::Undo, {"Ctrl+Z"}},
    {"mnRedo1", "重做 (&R)", Command::Redo, {"Ctrl+Y", "Ctrl+Shift+Z"}},
    {"mnBr2", nullptr},
    {"mnCut1", "剪起來 (&T)", Command::Cut, {"Ctrl+X"}},
    {"mnCopy1", "複製 (&C)", Command::Copy, {"Ctrl+C"}},
    {"mnPaste1", "貼落去 (&P)", Command::Paste, {"Ctrl+V"}},
    {"mnBr1", nullptr},
    {"mnAll1", "全選 (&L)", Command::SelectAll},
};

const MenuItem kHelpItems[] = {
    {"mnCheh1", "使用小手冊 (&S)", Command::Manual, {"F1"}},
    {"mnAbout1", "關於 青松輸入法(&A)", Command::About},
};

// The last value of the Edit entry is onTextArea, which makes these items the text area's context
// menu too; a change to kEditItems therefore shows in both places.
const Menu kMainMenus[] = {
    {"mnF1", "檔案(&F)", kFileItems},
    {"mnE1", "編輯 (&E)", kEditItems, true},
    {"mnH1", "補助說明 (&H)", kHelpItems},
};

// Both labels have the left edge and width of the frame, so their centred text is centred in it.
// Enter means Yes and Esc means Cancel through the roles; No has neither key.
const Control kDirtyControls[] = {
    {"Bevel1", Kind::Frame, "", {8, 8, 297, 161}},
    {"Label1", Kind::Label, kDirtyLine1, {8, 56, 297, 18}, Align::Centre, Command::None, kMing16},
    {"Label2", Kind::Label, kDirtyLine2, {8, 96, 297, 18}, Align::Centre, Command::None, kMing16},
    {"OKBtn",
     Kind::Button,
     kAnswerYes,
     dialogButton(31, 180),
     Align::Centre,
     Command::Yes,
     {},
     Role::Default},
    {"bn4vorai", Kind::Button, kAnswerNo, dialogButton(120, 180), Align::Centre, Command::No},
    {"CancelBtn",
     Kind::Button,
     kAnswerCancel,
     dialogButton(199, 180),
     Align::Centre,
     Command::Cancel,
     {},
     Role::Cancel},
};

// The button is centred by its numbers, (345 - 75) / 2 = 135, so a new width in kMessageForm needs
// a new left here.
const Control kMessageControls[] = {
    {"Bevel1", Kind::Frame, "", {8, 8, 321, 161}},
    {"Memo1", Kind::Message, "", {16, 24, 305, 129}, Align::Centre},
    {"OKBtn",
     Kind::Button,
     "OK",
     dialogButton(135, 180),
     Align::Centre,
     Command::Ok,
     {},
     Role::Default},
};

// Item 3 starts at 88 + 18 * 3 = 142 and ends at 159, inside the panel's bottom edge at 169. An
// item 4 would end at 177 and stick out, so one more line needs a taller panel and a lower button.
constexpr Control contactLine(const char* name, int item) {
  return {name,        Kind::ContactLine,
          "",          {96, 88 + 18 * item, 265, 17},
          Align::Left, Command::None,
          {},          Role::Plain,
          Dock::None,  item};
}

const Control kAboutControls[] = {
    {"Panel1", Kind::Panel, "", {8, 8, 363, 161}},
    {"ProgramIcon", Kind::Icon, "", {16, 16, 65, 57}},
    {"ProductName", Kind::Label, kProductName, {96, 24, 265, 17}},
    {"Version", Kind::Label, kVersion, {96, 48, 265, 17}},
    {"Comments", Kind::Label, kContact, {16, 88, 60, 17}},
    contactLine("Label1", 0),
    contactLine("Label2", 1),
    contactLine("Label3", 2),
    contactLine("Label4", 3),
    {"OKButton",
     Kind::Button,
     "OK",
     dialogButton(152, 178),
     Align::Centre,
     Command::Ok,
     {},
     Role::Default},
};

// The place stays empty because a Fill dock takes its size from the window, which can be resized.
const Control kManualControls[] = {
    {"PageControl1",
     Kind::Pages,
     "",
     {},
     Align::Left,
     Command::None,
     {"細明體", 15},
     Role::Plain,
     Dock::Fill},
};

}  // namespace

const Form kMainForm{"Form1", kTitle, {6, 9, 572, 450}, kSans, kMainControls, kMainMenus};
const Form kDirtyForm{"mmDirtyWarning1", kDirtyCaption, {0, 0, 313, 214}, kMing12, kDirtyControls};
const Form kMessageForm{"okmes1", kMessageCaption, {0, 0, 345, 214}, kMing16, kMessageControls};
const Form kAboutForm{"aboutbox1", kMessageCaption, {0, 0, 379, 213}, kMing12, kAboutControls};
// The empty braces stand for no menus; they are needed to reach the resizable flag after them.
const Form kManualForm{"SCCheh1", kManualCaption, {0, 0, 533, 427}, kMing12, kManualControls, {},
                       true};

// The count matches the four texts that FrontEnd::showStatus takes, so a panel added here needs a
// change there as well.
const std::array<StatusPanel, 4> kStatusPanels{
    {{100, Align::Right}, {120, Align::Left}, {100, Align::Left}, {150, Align::Left}}};

// With the first button at 88, 8, button 10 gets column 9 and lands at 232, 8, while button 11
// wraps to 88, 32. Buttons are 17 wide but 16 apart, so neighbours overlap by one pixel. An n of 0
// would give column -1, left of the row.
Place slotButtonPlace(const Control& buttons, int n) {
  const Place& first = buttons.place;
  return {first.left + 16 * ((n - 1) % 10), first.top + 24 * ((n - 1) / 10), first.width,
          first.height};
}

// Buttons 10, 20 and 30 give remainder 0 and so the caption "0"; a negative n would index before
// the string.
char slotButtonCaption(int n) { return "0123456789"[n % 10]; }

// Names are unique within a form, not across forms: Label1 is in the main window, the
// unsaved-changes dialog and the About box, so the form passed decides which is found.
const Control* controlNamed(const Form& form, const char* name) {
  for (const Control& control : form.controls)
    if (std::strcmp(control.name, name) == 0) return &control;
  return nullptr;
}

const MenuItem* menuItemNamed(const Form& form, const char* name) {
  for (const Menu& menu : form.menus)
    for (const MenuItem& item : menu.items)
      if (std::strcmp(item.name, name) == 0) return &item;
  return nullptr;
}
