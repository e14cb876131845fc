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
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "editor/core/texts.h"
#include "editor/qt/OKmes.h"
#include "editor/qt/SCCheh.h"
#include "editor/qt/about1.h"
#include "editor/qt/big5text.h"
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

namespace {

QLabel* placedLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(left, top, width, 17);
  label->setAlignment(alignment);
  return label;
}

QPushButton* panelButton(QWidget* parent, const char* name, const QString& text, int top) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(256, top, 105, 25);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// A file-name box shows the whole path in its place: in a smaller font
// when the path is too wide for the box, and only when even the smallest
// is too wide, with the middle left out; the tooltip has it whole.
class PathEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect room =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).adjusted(3, 0, -3, 0);
    QFont shown = font();
    QString fitted = QFontMetrics(shown).elidedText(text(), Qt::ElideMiddle, room.width());
    while (fitted != text() && shown.pixelSize() > kSmallest) {
      shown.setPixelSize(shown.pixelSize() - 1);
      fitted = QFontMetrics(shown).elidedText(text(), Qt::ElideMiddle, room.width());
    }
    painter.setFont(shown);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, fitted);
  }

 private:
  static constexpr int kSmallest = 9;  // pixels
};

QLineEdit* fileNameEdit(QWidget* parent, const char* name, int top) {
  auto* edit = new PathEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(368, top, 129, 21);
  edit->setReadOnly(true);
  edit->setEnabled(false);
  edit->setFocusPolicy(Qt::NoFocus);
  edit->setFont(fontNamed("MS Sans Serif", 13));
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
  edit->setPalette(palette);
  return edit;
}

}  // namespace

TForm1::TForm1() : EditorCore(static_cast<FrontEnd&>(*this)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kTitle));
  setWindowIcon(programIcon());
  setFont(fontNamed("MS Sans Serif", 11));
  move(6, 9);
  keepOuterSize(this, QSize(572, 450));
  start();

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(central);

  buildPanel();
  layout->addWidget(Panel1);

  mm4indata1 = new TMemo(central);
  mm4indata1->setObjectName(QStringLiteral("mm4indata1"));
  mm4indata1->setFont(fontNamed("MS Sans Serif", 16));
  QPalette black = mm4indata1->palette();
  black.setColor(QPalette::Text, Qt::black);
  mm4indata1->setPalette(black);
  layout->addWidget(mm4indata1, 1);
  connect(mm4indata1, &TMemo::Change, this, [this] { mm4indata1Change(); });

  StatusBar1 = new QStatusBar(central);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(17);
  StatusBar1->setSizeGripEnabled(false);
  static const int kWidths[4] = {100, 120, 100, 150};
  for (int i = 0; i < 4; ++i) {
    StatusPanel[i] = new QLabel(StatusBar1);
    StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanel[i]->setFixedWidth(kWidths[i]);
    StatusPanel[i]->setFrameShape(QFrame::Panel);
    StatusPanel[i]->setFrameShadow(QFrame::Sunken);
    StatusPanel[i]->setContentsMargins(3, 0, 3, 0);  // the text clear of the frame
    StatusBar1->addWidget(StatusPanel[i]);
  }
  StatusPanel[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(StatusBar1);

  ProgressBar1 = new TProgressBar(central);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 1000);
  ProgressBar1->setPosition(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedHeight(9);
  layout->addWidget(ProgressBar1);

  buildMenu();
  showNames(EditorCore::ifn4slot(slot), EditorCore::ofn4slot(slot));
  ShowStatus();
  qApp->installEventFilter(this);
}

TForm1::~TForm1() = default;

void TForm1::buildPanel() {
  Panel1 = new QWidget(centralWidget());
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(105);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  Label3 = placedLabel(Panel1, "Label3", QStringLiteral("青松順序"), 0, 8, 84, right);
  Label4 = placedLabel(Panel1, "Label4", QStringLiteral("一般拼音順序"), 0, 32, 84, right);
  Label5 = placedLabel(Panel1, "Label5", QStringLiteral("ASCII 順序"), 0, 56, 84, right);

  slotGroup = new QButtonGroup(this);
  slotGroup->setExclusive(true);
  SpeedButton[0] = nullptr;
  static const int kTops[3] = {8, 32, 56};
  for (int n = 1; n <= kSlotCount; ++n) {
    auto* button = new QToolButton(Panel1);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
    button->setText(QString(QChar("0123456789"[n % 10])));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(88 + 16 * ((n - 1) % 10), kTops[(n - 1) / 10], 17, 17);
    slotGroup->addButton(button, n);
    connect(button, &QToolButton::clicked, this, [this, n] { SpeedButtonClick(n); });
    SpeedButton[n] = button;
  }
  SpeedButton[1]->setChecked(true);

  bnJejok1 = panelButton(Panel1, "bnJejok1", QStringLiteral("製作  對照表 (F3)"), 8);
  bnSort1 = panelButton(Panel1, "bnSort1", QStringLiteral("資料 ASCII 排序"), 40);
  bn4save = panelButton(Panel1, "bn4save", QStringLiteral("儲存  資料 (F2)"), 72);
  connect(bnJejok1, &QPushButton::clicked, this, [this] { bnJejok1Click(); });
  connect(bnSort1, &QPushButton::clicked, this, [this] { bnSort1Click(); });
  connect(bn4save, &QPushButton::clicked, this, [this] { bn4saveClick(); });

  Label1 = placedLabel(Panel1, "Label1", QStringLiteral("輸出 檔案名"), 368, 8, 129);
  ed4ofn1 = fileNameEdit(Panel1, "ed4ofn1", 24);
  Label2 = placedLabel(Panel1, "Label2", QStringLiteral("資料 檔案名"), 368, 56, 129);
  ed4ifn1 = fileNameEdit(Panel1, "ed4ifn1", 72);
  Label6 = placedLabel(Panel1, "Label6", QStringLiteral("資料："), 8, 86, 60);
}

void TForm1::buildMenu() {
  const auto action = [this](QMenu* menu, const char* name, const QString& caption,
                             QKeySequence key, std::function<void()> handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, std::move(handler));
    return a;
  };
  mnF1 = menuBar()->addMenu(QStringLiteral("檔案(&F)"));
  mnF1->setObjectName(QStringLiteral("mnF1"));
  mn4save1 = action(mnF1, "mn4save1", QStringLiteral("儲存 資料 (&S)"), Qt::Key_F2,
                    [this] { mn4save1Click(); });
  mn4jejok1 = action(mnF1, "mn4jejok1", QStringLiteral("製作 對照表(&J)"), Qt::Key_F3,
                     [this] { mn4jejok1Click(); });
  mn4sj1 = action(mnF1, "mn4sj1", QStringLiteral("儲存 並 製作 (&A)"), Qt::Key_F5,
                  [this] { mn4sj1Click(); });
  N1 = mnF1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  mn4exi1 = action(mnF1, "mn4exi1", QStringLiteral("結束程式 (&X)"), QKeySequence(),
                   [this] { mn4exi1Click(); });

  mnE1 = menuBar()->addMenu(QStringLiteral("編輯 (&E)"));
  mnE1->setObjectName(QStringLiteral("mnE1"));
  mnUndo1 = action(mnE1, "mnUndo1", QStringLiteral("復原 (&U)"), QKeySequence::Undo,
                   [this] { mnUndo1Click(); });
  mnRedo1 = action(mnE1, "mnRedo1", QStringLiteral("重做 (&R)"), QKeySequence(),
                   [this] { mnRedo1Click(); });
  mnRedo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
  mnUndo1->setEnabled(false);
  mnRedo1->setEnabled(false);
  connect(mm4indata1, &TMemo::undoAvailable, mnUndo1, &QAction::setEnabled);
  connect(mm4indata1, &TMemo::redoAvailable, mnRedo1, &QAction::setEnabled);
  mnBr2 = mnE1->addSeparator();
  mnBr2->setObjectName(QStringLiteral("mnBr2"));
  mnCut1 = action(mnE1, "mnCut1", QStringLiteral("剪起來 (&T)"), QKeySequence::Cut,
                  [this] { mnCut1Click(); });
  mnCopy1 = action(mnE1, "mnCopy1", QStringLiteral("複製 (&C)"), QKeySequence::Copy,
                   [this] { mnCopy1Click(); });
  mnPaste1 = action(mnE1, "mnPaste1", QStringLiteral("貼落去 (&P)"), QKeySequence::Paste,
                    [this] { mnPaste1Click(); });
  mnBr1 = mnE1->addSeparator();
  mnBr1->setObjectName(QStringLiteral("mnBr1"));
  mnAll1 = action(mnE1, "mnAll1", QStringLiteral("全選 (&L)"), QKeySequence(),
                  [this] { mnAll1Click(); });
  // The same commands on the text area's context menu.
  mm4indata1->addActions({mnUndo1, mnRedo1, mnBr2, mnCut1, mnCopy1, mnPaste1, mnBr1, mnAll1});

  mnH1 = menuBar()->addMenu(QStringLiteral("補助說明 (&H)"));
  mnH1->setObjectName(QStringLiteral("mnH1"));
  mnCheh1 = action(mnH1, "mnCheh1", QStringLiteral("使用小手冊 (&S)"), Qt::Key_F1,
                   [this] { mnCheh1Click(); });
  mnAbout1 = action(mnH1, "mnAbout1", QStringLiteral("關於 青松輸入法(&A)"), QKeySequence(),
                    [this] { mnAbout1Click(); });
}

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
