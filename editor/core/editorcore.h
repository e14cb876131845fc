// SPDX-License-Identifier: LGPL-2.1-or-later
// EditorCore: the table editor's main window as behaviour, without any
// window system: the current slot and its files, the settings file, the
// commands (save, build, sort, slot switching with the unsaved-changes
// question, activation, close) and their reports. A front-end (Qt on
// Linux, the system's own controls on Windows) draws the forms, derives
// from it and answers its FrontEnd calls.
#pragma once

#include <memory>
#include <string>

#include "editor/core/formdesc.h"
#include "editor/core/frontend.h"

// The settings store (editor/core/fnpro.h); kept out of this header, which
// the Win32 front-end includes beside <windows.h>.
template <int N>
class fnpro;

// The unsaved-changes dialog's state, and the home of the editor's
// modified flag: the dialog's form derives from it, its buttons set the
// answers.
struct DirtyWarning {
  bool dirty = false;  // the editor's modified flag
  bool ansYes = false;
  bool ansNo = false;
  bool ansCancel = false;

  void SetAnswers(bool yes, bool no, bool cancel) {
    ansYes = yes;
    ansNo = no;
    ansCancel = cancel;
  }
  void OKBtnClick() { SetAnswers(true, false, false); }
  void bn4voraiClick() { SetAnswers(false, true, false); }
  void CancelBtnClick() { SetAnswers(false, false, true); }
};

class EditorCore {
 public:
  explicit EditorCore(FrontEnd& view);
  ~EditorCore();
  EditorCore(const EditorCore&) = delete;
  EditorCore& operator=(const EditorCore&) = delete;

  // The constructor's steps that need the system: slot 1, the system
  // drive letter, the binding of qs32zd.dll.
  void start();

  // The slot's names (Windows-shaped, Big5 bytes).
  std::string ifn4slot(int n) const;
  std::string ofn4slot(int n) const;
  std::string id4slot(int n) const;
  char order4slot(int n) const;
  std::string settingsPath() const;

  void ShowStatus();
  void SetDirty(bool dirty);
  bool dirty() const { return mmDirtyWarning1 && mmDirtyWarning1->dirty; }
  bool AskSave();
  void SelectSlot(int n);
  void SpeedButtonClick(int n) { SelectSlot(n); }

  bool mn4save1Click();    // Save; false when the file could not be written
  bool bn4saveClick();     // Save keeping the caret
  void Jejok(int report);  // the build; report: show the result
  void StepProgress();
  void mn4jejok1Click() { Jejok(1); }
  void bnJejok1Click() { Jejok(1); }
  void mn4sj1Click();
  void bnSort1Click();
  void mm4indata1Change() { SetDirty(true); }
  void FormActivate();
  bool FormCloseQuery();

  // A command of the main window's description (formdesc.h): the core
  // runs its own and asks the front-end for the window's and the text
  // area's.
  void run(Command command);

  int currentSlot() const { return slot; }
  // The letter of the drive every file of the editor is on.
  char systemDrive() const { return drive; }
  // The dialog that holds the modified flag; until it is attached (while
  // the windows are being made) the flag is clear.
  void attachDirtyWarning(DirtyWarning* dialog) { mmDirtyWarning1 = dialog; }

 private:
  // The build of Jejok; running out of memory ends it with a message.
  void build(int report);
  void loadSlotFile();
  void showNames();

  int slot = 1;
  char drive = 'C';
  std::unique_ptr<fnpro<2>> ini;
  DirtyWarning* mmDirtyWarning1 = nullptr;
  FrontEnd& view_;
  bool restored_ = false;    // the first activation has restored the last state
  bool unreadable_ = false;  // the slot's data file exists but could not be read
};

// The sort refuses more lines than this.
constexpr int kSortLimit = 8000;
