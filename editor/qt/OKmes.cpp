// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/OKmes.h"

#include <QFrame>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "editor/qt/formdraw.h"
#include "editor/qt/forms.h"

Tokmes1::Tokmes1(QWidget* parent) : QDialog(parent) {
  setFormLooks(this, kMessageForm);
  drawControls(this, kMessageForm, {[this](Command) { done(QDialog::Accepted); }, {}});
  Memo1 = drawn<QTextEdit>(this, "Memo1");
  OKBtn = drawn<QPushButton>(this, "OKBtn");
}

void Tokmes1::setMessage(const QString& text) {
  QString lines = text;
  // CR LF has to go first: if lone CRs were replaced before it, "a\r\nb" would become "a\n\nb",
  // with an empty line too many.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Memo1->setPlainText(lines);
  // Alignment belongs to the document's blocks, and these are new with each text, so the centring
  // is applied after every setPlainText.
  QTextCursor all(Memo1->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  all.mergeBlockFormat(centred);
}

void ShowOkmes(const QString& text) {
  Tokmes1* window = forms().okmes1;
  // Without a message window the text is dropped silently.
  if (!window) return;
  window->setMessage(text);
  window->OKBtn->setFocus();
  window->exec();
}
