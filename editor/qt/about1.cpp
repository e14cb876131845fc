// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/about1.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "editor/core/texts.h"
#include "editor/qt/big5text.h"
#include "editor/qt/formdraw.h"
#include "platform/paths.h"

Taboutbox1::Taboutbox1(QWidget* parent) : QDialog(parent) {
  setFormLooks(this, kAboutForm);
  drawControls(this, kAboutForm, {[this](Command) { done(QDialog::Accepted); }, {}});
  ProgramIcon = drawn<QLabel>(this, "ProgramIcon");
  ProductName = drawn<QLabel>(this, "ProductName");
  Version = drawn<QLabel>(this, "Version");
  Comments = drawn<QLabel>(this, "Comments");
  // fromRawData does not copy, so the bytes must live until the decoding is done; toStdString then
  // gives contactLines a UTF-8 string of its own.
  const auto contact = contactLines(systemDriveLetter(), [](std::string_view big5) {
    return decodeBig5(QByteArray::fromRawData(big5.data(), static_cast<qsizetype>(big5.size())))
        .toStdString();
  });
  // Maps a control's item to the member that keeps its label, item 0 to Label1 and item 3 to
  // Label4. The item also indexes the contact lines, so it must stay within 0 to 3.
  QLabel** lines[4] = {&Label1, &Label2, &Label3, &Label4};
  for (const Control& control : kAboutForm.controls) {
    if (control.kind != Kind::ContactLine) continue;
    QLabel* line = drawn<QLabel>(this, control.name);
    line->setText(QString::fromStdString(contact[control.item]));
    *lines[control.item] = line;
  }
}
