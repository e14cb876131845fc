// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/OKmes.h"

#include <QApplication>
#include <QFrame>
#include <QPalette>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "editor/qt/forms.h"
#include "editor/qt/looks.h"

Tokmes1::Tokmes1(QWidget* parent) : QDialog(parent) {
  setDialogLooks(this, "okmes1", QStringLiteral("lktv410.exe"), 16, QSize(345, 214));
  Bevel1 = bevelFrame(this, "Bevel1", QRect(8, 8, 321, 161));

  Memo1 = new QTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(16, 24, 305, 129);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  QPalette palette = Memo1->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  Memo1->setPalette(palette);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(135, 180, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void Tokmes1::setMessage(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Memo1->setPlainText(lines);
  QTextCursor all(Memo1->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  all.mergeBlockFormat(centred);
}

void ShowOkmes(const QString& text) {
  Tokmes1* window = forms().okmes1;
  if (!window) return;
  window->setMessage(text);
  window->OKBtn->setFocus();
  window->exec();
}
