// SPDX-License-Identifier: LGPL-2.1-or-later
// FrontEnd: what the editor core asks of the windows that show it.
//
// The core keeps the editor's behaviour (slots, settings, the commands and
// their questions and reports); a front-end draws the forms over a window
// system and answers these calls. Texts of the memo and file names are Big5
// bytes, lines separated by CR LF; captions and messages are UTF-8. Caret
// offsets are in the system's units: a Big5 character 2, a line break
// (CR LF) 2, any other byte 1.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The locale's comparison of lines for the sort: lines are added one by one
// and compared by the order they were added in.
class LineCollation {
 public:
  virtual ~LineCollation() = default;
  virtual void add(std::string_view big5Line) = 0;
  // Less than, equal to or greater than 0; ignores case.
  virtual int compare(int a, int b) const = 0;
};

class FrontEnd {
 public:
  // The memo's whole text. unencodable, when given, gets the characters
  // (UTF-8) that Big5 cannot hold, each once; they are written as "?".
  virtual std::string memoText(std::string* unencodable) = 0;
  // Replaces the memo's text: as a load (no undo, caret at the start) or,
  // with undoable, as one change that the user can take back.
  virtual void setMemoText(std::string_view big5, bool undoable) = 0;
  // Whether the memo could take big5 as a load with the memory this
  // program may still use: a table beyond that is refused before the load
  // begins, as one the memory would run out halfway through is lost.
  virtual bool canHold(std::string_view big5) = 0;
  // The lines as the status bar counts them (lineCountOf of the text).
  virtual int memoLineCount() = 0;
  virtual int caretOffset() = 0;
  // Keyboard focus to the memo, caret at offset with nothing selected; the
  // control clamps an offset beyond the end.
  virtual void placeCaret(int offset) = 0;
  // Button4slot(slot) goes down, the others up.
  virtual void pressSlotButton(int slot) = 0;
  virtual void showNames(const std::string& ifn, const std::string& ofn) = 0;
  // The four panels of the status bar.
  virtual void showStatus(const std::string panels[4]) = 0;
  virtual void stepProgress() = 0;
  virtual void resetProgress() = 0;
  // Shows the unsaved-changes dialog modally; its buttons set the answers.
  virtual void showDirtyWarning() = 0;
  // The message window, modal.
  virtual void showMessage(const std::string& text) = 0;
  // The application's error box.
  virtual void showException(const std::string& text) = 0;
  virtual std::string utf8Of(std::string_view big5) = 0;
  virtual std::unique_ptr<LineCollation> collation() = 0;
  // The commands that are the window's and the text area's own.
  virtual void mn4exi1Click() = 0;  // close the main window
  virtual void mnUndo1Click() = 0;
  virtual void mnRedo1Click() = 0;
  virtual void mnCut1Click() = 0;
  virtual void mnCopy1Click() = 0;
  virtual void mnPaste1Click() = 0;
  virtual void mnAll1Click() = 0;
  virtual void mnCheh1Click() = 0;   // the manual window, not modal
  virtual void mnAbout1Click() = 0;  // the About box, modal

 protected:
  ~FrontEnd() = default;
};
