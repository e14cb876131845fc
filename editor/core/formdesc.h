// SPDX-License-Identifier: LGPL-2.1-or-later
// The editor's five forms as data: every control with its name, kind,
// caption, place, size and font, every menu with its items, captions, keys
// and commands. Each front-end draws these descriptions with its own
// controls, so moving a button or adding a menu item is one edit here.
// Captions are UTF-8; places are pixels in the form's client area.
#pragma once

#include <array>
#include <span>

// What a button, a menu item or a key does; the editor core runs its own
// (editorcore.h), the front-end the window's and the text area's.
enum class Command : unsigned char {
  None,
  Save,              // save the text
  SaveKeepingCaret,  // save, the caret where it was
  Build,             // build the dictionary, with its report
  SaveAndBuild,      // save keeping the caret, then build without a report
  Sort,              // sort the text's lines
  Exit,              // close the main window
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Manual,  // show the manual window
  About,   // show the About box
  Yes,     // the dialogs' answers
  No,
  Cancel,
  Ok,
};

enum class Kind : unsigned char {
  Band,         // a plain area docked to the top; the controls after it lie on it
  Label,        // a line of text
  ContactLine,  // the About box's contact line number `item`
  Frame,        // a lowered bevel around other controls
  Panel,        // a raised panel under other controls
  Icon,         // the program's icon, stretched to the place
  Button,       // a push button
  SlotButtons,  // the thirty slot buttons (slotButtonPlace)
  FileName,     // a read-only, disabled path box that takes no focus
  Memo,         // the main window's text area
  Message,      // the message window's text, centred lines
  StatusBar,    // with the panels of kStatusPanels
  ProgressBar,  // 0 to kProgressMaximum, step 1
  Pages,        // the manual's pages (manualtext.h), the first without a border
};

enum class Align : unsigned char { Left, Right, Centre };

// A control docked to an edge of the main window fills its width (and,
// Fill, the height the others leave); its place's height is its own.
enum class Dock : unsigned char { None, Top, Fill, Bottom };

// How a button takes the keys: Enter presses a dialog's Default button
// (when no other has the focus), Esc its Cancel button; a NoFocus button
// never takes the focus (the main window's, which leave it in the text).
enum class Role : unsigned char { Plain, Default, Cancel, NoFocus };

struct Font {
  const char* face = nullptr;  // nullptr: the form's font
  int pixels = 0;
};

struct Place {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Control {
  const char* name;
  Kind kind;
  const char* caption = "";
  Place place{};
  Align align = Align::Left;
  Command command = Command::None;
  Font font{};
  Role role = Role::Plain;
  Dock dock = Dock::None;
  int item = 0;  // ContactLine: which line, from 0
};

// A menu item; a caption of nullptr is a separator. keys[0] is the one the
// menu shows; the others do the same. Key names are "F1" to "F12" and
// "Ctrl+", "Shift+" before a letter.
struct MenuItem {
  const char* name;
  const char* caption;
  Command command = Command::None;
  std::array<const char*, 2> keys{};
};

struct Menu {
  const char* name;
  const char* caption;
  std::span<const MenuItem> items;
  bool onTextArea = false;  // also the text area's context menu
};

struct Form {
  const char* name;
  const char* caption;
  Place place;  // the main and the manual window: outer place; dialogs: client size
  Font font;
  std::span<const Control> controls;  // in creation (and tab) order
  std::span<const Menu> menus{};
  bool resizable = false;
};

// A panel of the status bar.
struct StatusPanel {
  int width;
  Align align;
};

extern const Form kMainForm;
extern const Form kDirtyForm;
extern const Form kMessageForm;
extern const Form kAboutForm;
extern const Form kManualForm;

extern const std::array<StatusPanel, 4> kStatusPanels;
constexpr int kProgressMaximum = 1000;

// The place and caption of slot button n (1 to 30), given the place of the
// first: rows of ten, 16 pixels apart, rows 24 apart; captions "1" to "9"
// and "0" in each row.
Place slotButtonPlace(const Control& buttons, int n);
char slotButtonCaption(int n);

// The control or menu item of a form by name; nullptr when it has none.
const Control* controlNamed(const Form& form, const char* name);
const MenuItem* menuItemNamed(const Form& form, const char* name);
