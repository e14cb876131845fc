// SPDX-License-Identifier: LGPL-2.1-or-later
// TForm1: the main window of the table editor, with its thirty slots.
#pragma once

#include <QMainWindow>
#include <functional>

#include "editor/core/editorcore.h"

class QAction;
class QLabel;
class QLineEdit;
class TMemo;
class TProgressBar;
class QToolButton;
class QButtonGroup;

// The window is the Qt front-end of the editor core: the core's operations
// (SelectSlot, AskSave, Jejok, bnSort1Click, FormActivate, ...) are the
// window's, and the window answers the core's FrontEnd calls.
class TForm1 : public QMainWindow, private FrontEnd, public EditorCore {
  Q_OBJECT

 public:
  // Uses none of the other windows until it is shown (see editor/qt/forms.h).
  TForm1();
  ~TForm1() override;

  QToolButton* Button4slot(int n) const;
  QString ifn4slot(int n) const;
  QString ofn4slot(int n) const;

  // Command handlers of the window itself; the commands of the core are
  // inherited.
  void mn4exi1Click() override;
  void mnUndo1Click() override;
  void mnRedo1Click() override;
  void mnCut1Click() override;
  void mnCopy1Click() override;
  void mnPaste1Click() override;
  void mnAll1Click() override;
  void mnCheh1Click() override;
  void mnAbout1Click() override;

  // The caret as the settings file counts it, in the original edit
  // control's units: a Big5 character and a line break count two.
  int caretOffset() override;
  // Focus to the text area, the caret at offset, nothing selected.
  void placeCaret(int offset) override;
  // Lines as the status bar counts them: a last empty line does not count.
  int lineCount() const;
  // The whole text as the text area holds it, every character kept.
  QString text() const;

  // The components the window works with, named as in the form's
  // description (editor/core/formdesc.h), which holds the others.
  QToolButton* SpeedButton[31];  // 1 to 30
  QButtonGroup* slotGroup;
  QLineEdit* ed4ofn1;
  QLineEdit* ed4ifn1;
  TMemo* mm4indata1;
  QLabel* StatusPanel[4];
  TProgressBar* ProgressBar1;
  QAction* mnUndo1;  // the items the window enables and disables
  QAction* mnRedo1;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void endComposition();

  // FrontEnd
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
};
