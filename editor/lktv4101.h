// TForm1: the main window of the table editor, with its thirty slots.
#pragma once

#include <QMainWindow>
#include <functional>

#include "editor/fnpro.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class TMemo;
class TProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QButtonGroup;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Uses none of the other windows until it is shown (see editor/forms.h).
  TForm1();
  ~TForm1() override;

  // The window's operations.
  void ShowStatus();
  void SetDirty(bool dirty);
  bool AskSave();
  void SelectSlot(int n);
  QToolButton* Button4slot(int n) const;
  QString ifn4slot(int n) const;
  QString ofn4slot(int n) const;
  QString id4slot(int n) const;
  char order4slot(int n) const;

  // Command handlers. The build and sort commands (Jejok, StepProgress,
  // mn4jejok1Click, mn4sj1Click, bnJejok1Click, bnSort1Click) are defined in
  // editor/buildcommands.cpp; everything else in editor/lktv4101.cpp.
  bool mn4save1Click();    // Save; false when the file could not be written
  bool bn4saveClick();     // Save keeping the caret
  void Jejok(int report);  // the build; report: show the result
  void StepProgress();     // one step of the progress bar
  void mn4jejok1Click();
  void mn4sj1Click();
  void bnJejok1Click();
  void bnSort1Click();
  void mn4exi1Click();
  void mnUndo1Click();
  void mnRedo1Click();
  void mnCut1Click();
  void mnCopy1Click();
  void mnPaste1Click();
  void mnAll1Click();
  void mnCheh1Click();
  void mnAbout1Click();
  void mm4indata1Change();
  void FormActivate();
  bool FormCloseQuery();

  // The caret as the settings file counts it, in the original edit
  // control's units: a Big5 character and a line break count two.
  int caretOffset() const;
  void placeCaret(int offset);
  // Lines as the status bar counts them: a last empty line does not count.
  int lineCount() const;
  // The whole text as the text area holds it, every character kept.
  QString text() const;

  int slot = 1;
  fnpro<2> ini;
  QString title;
  char drive = 'C';

  // Components, named as in the form layout.
  QWidget* Panel1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QToolButton* SpeedButton[31];  // 1 to 30
  QButtonGroup* slotGroup;
  QPushButton* bnJejok1;
  QPushButton* bnSort1;
  QPushButton* bn4save;
  QLineEdit* ed4ofn1;
  QLineEdit* ed4ifn1;
  TMemo* mm4indata1;
  QStatusBar* StatusBar1;
  QLabel* StatusPanel[4];
  TProgressBar* ProgressBar1;
  QMenu* mnF1;
  QMenu* mnE1;
  QMenu* mnH1;
  QAction* mn4save1;
  QAction* mn4jejok1;
  QAction* mn4sj1;
  QAction* N1;
  QAction* mn4exi1;
  QAction* mnUndo1;
  QAction* mnRedo1;
  QAction* mnBr2;
  QAction* mnCut1;
  QAction* mnCopy1;
  QAction* mnPaste1;
  QAction* mnBr1;
  QAction* mnAll1;
  QAction* mnCheh1;
  QAction* mnAbout1;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildPanel();
  void buildMenu();
  void loadSlotFile();
  void showNames();
  QString settingsPath() const;

  // The modified flag lives in the unsaved-changes dialog; until that
  // exists (while the window is being made) it is clear.
  bool dirty() const;
  bool restored_ = false;    // the first activation has restored the last state
  bool unreadable_ = false;  // the slot's data file exists but could not be read
};

// The comment line the settings file begins with.
extern const char kSettingsComment[];
