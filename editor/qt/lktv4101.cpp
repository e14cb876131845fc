// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/lktv4101.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "editor/core/texts.h"
#include "editor/qt/OKmes.h"
#include "editor/qt/SCCheh.h"
#include "editor/qt/about1.h"
#include "editor/qt/big5text.h"
#include "editor/qt/formdraw.h"
#include "editor/qt/forms.h"
#include "editor/qt/looks.h"
#include "editor/qt/memo.h"
#include "editor/qt/messages.h"
#include "editor/qt/mmDirty.h"
#include "editor/qt/progressbar.h"
#include "layout/slotnames.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "textio/qsio.h"

TForm1::TForm1() : EditorCore(static_cast<FrontEnd&>(*this)) {
  setFormLooks(this, kMainForm);
  start();

  const FormHandlers handlers{[this](Command command) { run(command); },
                              [this](int n) { SpeedButtonClick(n); }};
  auto* central = new QWidget(this);
  setCentralWidget(central);
  drawControls(central, kMainForm, handlers);
  SpeedButton[0] = nullptr;
  for (int n = 1; n <= kSlotCount; ++n)
    SpeedButton[n] =
        drawn<QToolButton>(this, QByteArray("SpeedButton" + QByteArray::number(n)).constData());
  slotGroup = findChild<QButtonGroup*>(QStringLiteral("slotGroup"));
  ed4ofn1 = drawn<QLineEdit>(this, "ed4ofn1");
  ed4ifn1 = drawn<QLineEdit>(this, "ed4ifn1");
  mm4indata1 = drawn<TMemo>(this, "mm4indata1");
  for (int i = 0; i < 4; ++i)
    StatusPanel[i] =
        drawn<QLabel>(this, QByteArray("StatusPanel" + QByteArray::number(i)).constData());
  ProgressBar1 = drawn<TProgressBar>(this, "ProgressBar1");
  connect(mm4indata1, &TMemo::Change, this, [this] { mm4indata1Change(); });

  drawMenus(menuBar(), kMainForm, handlers, mm4indata1);
  mnUndo1 = drawn<QAction>(this, "mnUndo1");
  mnRedo1 = drawn<QAction>(this, "mnRedo1");
  // Only while there is something to take back or do again.
  mnUndo1->setEnabled(false);
  mnRedo1->setEnabled(false);
  connect(mm4indata1, &TMemo::undoAvailable, mnUndo1, &QAction::setEnabled);
  connect(mm4indata1, &TMemo::redoAvailable, mnRedo1, &QAction::setEnabled);

  showNames(EditorCore::ifn4slot(currentSlot()), EditorCore::ofn4slot(currentSlot()));
  ShowStatus();
  qApp->installEventFilter(this);
}

TForm1::~TForm1() = default;

QString TForm1::ifn4slot(int n) const { return QString::fromLatin1(EditorCore::ifn4slot(n)); }

QString TForm1::ofn4slot(int n) const { return QString::fromLatin1(EditorCore::ofn4slot(n)); }

QToolButton* TForm1::Button4slot(int n) const {
  return (n >= 1 && n <= kSlotCount) ? SpeedButton[n] : SpeedButton[1];
}

int TForm1::lineCount() const { return mm4indata1->lineCount(); }

QString TForm1::text() const { return mm4indata1->text(); }

std::string TForm1::memoText(std::string* unencodable) {
  QByteArray bytes;
  QString missing;
  encodeBig5(text(), bytes, unencodable ? &missing : nullptr);
  if (unencodable) *unencodable = missing.toStdString();
  return bytes.toStdString();
}

void TForm1::setMemoText(std::string_view big5, bool undoable) {
  const QByteArray bytes =
      QByteArray::fromRawData(big5.data(), static_cast<qsizetype>(big5.size()));
  if (undoable)
    mm4indata1->replaceText(decodeBig5(bytes));
  else
    mm4indata1->loadFile(bytes);
}

bool TForm1::canHold(std::string_view big5) {
  // Measured at the peak of a load: about 7 bytes for each byte of the
  // table (the bytes, their text, the document's copy) and 100 for each
  // line (the document's block); a margin on both, which also leaves room
  // for a save's copy of the text.
  const auto lines = static_cast<unsigned long long>(std::count(big5.begin(), big5.end(), '\n'));
  const unsigned long long need = 9ULL * big5.size() + 128ULL * lines;
  if (need <= memoryRoom()) return true;
  // The documents kept for a quick return to other slots give way.
  mm4indata1->forgetKeptDocuments();
  returnFreeMemory();
  return need <= memoryRoom();
}

int TForm1::memoLineCount() { return lineCount(); }

void TForm1::pressSlotButton(int n) { Button4slot(n)->setChecked(true); }

void TForm1::showNames(const std::string& ifn, const std::string& ofn) {
  ed4ifn1->setText(QString::fromUtf8(utf8Of(ifn)));
  ed4ifn1->setToolTip(ed4ifn1->text());
  ed4ofn1->setText(QString::fromUtf8(utf8Of(ofn)));
  ed4ofn1->setToolTip(ed4ofn1->text());
}

void TForm1::showStatus(const std::string panels[4]) {
  for (int i = 0; i < 4; ++i) StatusPanel[i]->setText(QString::fromStdString(panels[i]));
}

void TForm1::stepProgress() { ProgressBar1->StepIt(); }

void TForm1::resetProgress() { ProgressBar1->setPosition(0); }

void TForm1::showDirtyWarning() { forms().mmDirtyWarning1->exec(); }

void TForm1::showMessage(const std::string& text) { ShowOkmes(QString::fromStdString(text)); }

void TForm1::showException(const std::string& text) {
  ::showException(this, QString::fromStdString(text));
}

std::string TForm1::utf8Of(std::string_view big5) {
  return decodeBig5(QByteArray::fromRawData(big5.data(), static_cast<qsizetype>(big5.size())))
      .toStdString();
}

void TForm1::mn4exi1Click() { close(); }
void TForm1::mnUndo1Click() { mm4indata1->undo(); }
void TForm1::mnRedo1Click() { mm4indata1->redo(); }
void TForm1::mnCut1Click() { mm4indata1->cut(); }
void TForm1::mnCopy1Click() { mm4indata1->copy(); }
void TForm1::mnPaste1Click() { mm4indata1->paste(); }
void TForm1::mnAll1Click() { mm4indata1->selectAll(); }

void TForm1::mnCheh1Click() {
  TSCCheh1* manual = forms().SCCheh1;
  manual->show();
  manual->raise();
  manual->activateWindow();
}

void TForm1::mnAbout1Click() { forms().aboutbox1->exec(); }

int TForm1::caretOffset() { return mm4indata1->SelStart(); }

void TForm1::placeCaret(int offset) {
  mm4indata1->setFocus();
  mm4indata1->setSelStart(offset);
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QMainWindow::event(event);
}

// Input method plugins differ in which call hands over the preedit (fcitx5's
// does it at reset); either way it reaches the text area as typed text.
void TForm1::endComposition() {
  QInputMethod* method = QGuiApplication::inputMethod();
  method->commit();
  method->reset();
}

// A click in this window outside the text area (a slot button, a command
// button, the menu bar) first ends the input method's composition in the
// text area, as a key that leaves it does: the command then sees, saves
// or asks about the text the user sees, and a half-typed word never moves
// to another slot's table. The slot buttons take no focus, so no focus-out
// would end it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this && widget != mm4indata1 &&
        !mm4indata1->isAncestorOf(widget))
      endComposition();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  endComposition();
  if (!FormCloseQuery()) return event->ignore();
  // Closing the main window ends the program, the manual window with it.
  if (forms().SCCheh1) forms().SCCheh1->close();
  event->accept();
}
