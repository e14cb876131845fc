/*
 * Asks whether to save unsaved changes and records the answer. Each button sets one of three
 * answer flags, clears the other two and closes the dialog with its own result code; Esc takes the
 * cancel button's path. The flags outlast a showing, and the close box does not touch them, so a
 * caller that shows the window again must clear them first to tell a new answer from an old one.
 */
#include "editor/mmDirty.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "editor/looks.h"

namespace {

QLabel* centredLabel(QWidget* parent, const char* name, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  // The same left edge and width as the bevel, so the text is centred in the frame: 8 + 297 + 8 is
  // the window's width of 313.
  label->setGeometry(8, top, 297, 16);
  return label;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(left, 180, 75, 25);
  b->setAutoDefault(true);  // Enter presses the button that has the focus
  return b;
}

}  // namespace

TmmDirtyWarning1::TmmDirtyWarning1(QWidget* parent) : QDialog(parent) {
  setDialogLooks(this, "mmDirtyWarning1", QStringLiteral("青松輸入法  對照表詞庫"), 12,
                 QSize(313, 214));
  Bevel1 = bevelFrame(this, "Bevel1", QRect(8, 8, 297, 161));
  Label1 = centredLabel(this, "Label1", QStringLiteral("資料檔案已經修改過， iauve 存檔"), 56);
  Label2 = centredLabel(this, "Label2", QStringLiteral("是m是 現在 veh 存檔？"), 96);

  OKBtn = button(this, "OKBtn", QStringLiteral("是"), 31);
  bn4vorai = button(this, "bn4vorai", QStringLiteral("無愛"), 120);
  CancelBtn = button(this, "CancelBtn", QStringLiteral("取消"), 199);
  OKBtn->setDefault(true);  // and this one when none has it
  setTabOrder(OKBtn, bn4vorai);
  setTabOrder(bn4vorai, CancelBtn);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(bn4vorai, &QPushButton::clicked, this, [this] { bn4voraiClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TmmDirtyWarning1::SetAnswers(bool yes, bool no, bool cancel) {
  ansYes = yes;
  ansNo = no;
  ansCancel = cancel;
}

void TmmDirtyWarning1::OKBtnClick() {
  // The flags are set before done, which ends the modal run, so they are ready when exec returns
  // to the caller.
  SetAnswers(true, false, false);
  done(QDialog::Accepted);
}

void TmmDirtyWarning1::bn4voraiClick() {
  SetAnswers(false, true, false);
  // Neither Accepted (1) nor Rejected (0), so the result code alone tells this answer from the
  // other two.
  done(2);
}

void TmmDirtyWarning1::CancelBtnClick() {
  SetAnswers(false, false, true);
  done(QDialog::Rejected);
}

void TmmDirtyWarning1::keyPressEvent(QKeyEvent* event) {
  // Esc is the cancel button's key; the close box alone leaves no answer.
  if (event->key() == Qt::Key_Escape) {
    // QDialog's own handling of Esc would only reject, leaving ansCancel as it was.
    CancelBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}
