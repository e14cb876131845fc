// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/mmDirty.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "editor/qt/formdraw.h"

// Draws the unsaved-changes dialog from its form and turns each answer into a result in two
// places. A button's command goes through answer to its handler, and Esc goes to the cancel
// handler directly. Each handler first tells the DirtyWarning base, then closes the dialog with a
// code.
TmmDirtyWarning1::TmmDirtyWarning1(QWidget* parent) : QDialog(parent) {
  setFormLooks(this, kDirtyForm);
  drawControls(this, kDirtyForm, {[this](Command command) { answer(command); }, {}});
  Label1 = drawn<QLabel>(this, "Label1");
  Label2 = drawn<QLabel>(this, "Label2");
  OKBtn = drawn<QPushButton>(this, "OKBtn");
  bn4vorai = drawn<QPushButton>(this, "bn4vorai");
  CancelBtn = drawn<QPushButton>(this, "CancelBtn");
}

void TmmDirtyWarning1::answer(Command command) {
  if (command == Command::Yes) OKBtnClick();
  if (command == Command::No) bn4voraiClick();
  if (command == Command::Cancel) CancelBtnClick();
}

void TmmDirtyWarning1::OKBtnClick() {
  // Qualified, because the bare name would call this method again without end.
  DirtyWarning::OKBtnClick();
  done(QDialog::Accepted);
}

void TmmDirtyWarning1::bn4voraiClick() {
  DirtyWarning::bn4voraiClick();
  // Differs from Rejected (0) and Accepted (1), so the result alone tells the three answers apart.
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
    // Not passed on: QDialog would reject the dialog for Esc by itself.
    return;
  }
  QDialog::keyPressEvent(event);
}
