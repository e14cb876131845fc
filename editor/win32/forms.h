// SPDX-License-Identifier: LGPL-2.1-or-later
// The editor's five windows over the system's own controls, one instance
// each, created in this order at start-up: the main window first.
#pragma once

#include <windows.h>

#include <string>

#include "editor/core/editorcore.h"
#include "editor/win32/formdraw.h"
#include "editor/win32/looks.h"

class TmmDirtyWarning1 : public ModalDialog, public DirtyWarning {
 public:
  TmmDirtyWarning1();
  HWND OKBtn = nullptr;

 private:
  HWND FormCreate() override;
  bool Command(int id) override;
};

class Tokmes1 : public ModalDialog {
 public:
  Tokmes1();
  void setMessage(const std::string& text) { text_ = text; }
  HWND Memo1 = nullptr, OKBtn = nullptr;

 private:
  HWND FormCreate() override;
  bool Command(int id) override;
  HBRUSH ControlColour(HWND control, HDC dc) override;
  std::string text_;
};

class Taboutbox1 : public ModalDialog {
 public:
  Taboutbox1();
  HWND Label[4] = {}, OKButton = nullptr;

 private:
  HWND FormCreate() override;
  bool Command(int id) override;
};

// The manual window: not modal, resizable, six pages.
class TSCCheh1 {
 public:
  void Show();
  HWND hwnd = nullptr;
  HWND PageControl1 = nullptr;
  HWND Memo[6] = {};

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void create();
  void layout();
  void showPage(int page);
  DrawnControls drawn_;
};

class TForm1 : private FrontEnd, public EditorCore {
 public:
  TForm1();
  HWND hwnd = nullptr;
  HACCEL accelerators = nullptr;

  // The components the window works with, named as in the form's
  // description (editor/core/formdesc.h), which holds the others.
  HWND SpeedButton[31] = {};  // 1 to 30
  HWND ed4ofn1, ed4ifn1;
  HWND mm4indata1;
  HWND StatusBar1;
  HWND ProgressBar1;
  HMENU MainMenu1;

  HWND Button4slot(int n) const;
  void mn4exi1Click() override;
  void mnUndo1Click() override;
  void mnRedo1Click() override;
  void mnCut1Click() override;
  void mnCopy1Click() override;
  void mnPaste1Click() override;
  void mnAll1Click() override;
  void mnCheh1Click() override;
  void mnAbout1Click() override;

  // FrontEnd
  int caretOffset() override;
  void placeCaret(int offset) override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void create();
  void command(int id, int code, HWND from);
  std::wstring wideText() const;

  std::string memoText(std::string* unencodable) override;
  void setMemoText(std::string_view big5, bool undoable) override;
  bool canHold(std::string_view big5) override;
  int memoLineCount() override;
  void pressSlotButton(int slot) override;
  void showNames(const std::string& ifn, const std::string& ofn) override;
  void showStatus(const std::string panels[4]) override;
  void stepProgress() override;
  void resetProgress() override;
  void showDirtyWarning() override;
  void showMessage(const std::string& text) override;
  void showException(const std::string& text) override;
  std::string utf8Of(std::string_view big5) override;
  std::unique_ptr<LineCollation> collation() override;

  DrawnControls controls_;
  ULONGLONG drawn_ = 0;   // when the progress bar was last drawn
  std::string shown_[4];  // the status bar's panels as drawn
  bool undone_ = false;   // the text's last change was undone
  bool undoing_ = false;  // the change being made is an undo or redo
};

struct Forms {
  HWND application = nullptr;  // the owner of the main window (application.h)
  TForm1* Form1 = nullptr;
  TSCCheh1* SCCheh1 = nullptr;
  Taboutbox1* aboutbox1 = nullptr;
  TmmDirtyWarning1* mmDirtyWarning1 = nullptr;
  Tokmes1* okmes1 = nullptr;
};
Forms& forms();
// Creates the five windows in their order (the main window first, the dialog
// that holds the modified flag attached to it) into forms().
void createForms();

// Sets the message window's text and shows it modally until it is closed.
void ShowOkmes(const std::string& text);
