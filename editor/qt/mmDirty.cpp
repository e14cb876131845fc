// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/mmDirty.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "editor/core/texts.h"
#include "editor/qt/looks.h"

namespace {

QLabel* centredLabel(QWidget* parent, const char* name, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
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
  setDialogLooks(this, "mmDirtyWarning1", QString::fromUtf8(kDirtyCaption), 12, QSize(313, 214));
  Bevel1 = bevelFrame(this, "Bevel1", QRect(8, 8, 297, 161));
  Label1 = centredLabel(this, "Label1", QString::fromUtf8(kDirtyLine1), 56);
  Label2 = centredLabel(this, "Label2", QString::fromUtf8(kDirtyLine2), 96);

  OKBtn = button(this, "OKBtn", QString::fromUtf8(kAnswerYes), 31);
  bn4vorai = button(this, "bn4vorai", QString::fromUtf8(kAnswerNo), 120);
  CancelBtn = button(this, "CancelBtn", QString::fromUtf8(kAnswerCancel), 199);
  OKBtn->setDefault(true);  // and this one when none has it
  setTabOrder(OKBtn, bn4vorai);
  setTabOrder(bn4vorai, CancelBtn);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(bn4vorai, &QPushButton::clicked, this, [this] { bn4voraiClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TmmDirtyWarning1::OKBtnClick() {
  DirtyWarning::OKBtnClick();
  done(QDialog::Accepted);
}

void TmmDirtyWarning1::bn4voraiClick() {
  DirtyWarning::bn4voraiClick();
  done(2);
}

void TmmDirtyWarning1::CancelBtnClick() {
  DirtyWarning::CancelBtnClick();
  done(QDialog::Rejected);
}

void TmmDirtyWarning1::keyPressEvent(QKeyEvent* event) {
  // Esc is the cancel button's key; the close box alone leaves no answer.
  if (event->key() == Qt::Key_Escape) {
    CancelBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}
