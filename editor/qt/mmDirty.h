// SPDX-License-Identifier: LGPL-2.1-or-later
// TmmDirtyWarning1: the unsaved-changes dialog, and the home of the
// editor's modified flag.
#pragma once

#include <QDialog>

#include "editor/core/editorcore.h"

class QFrame;
class QLabel;
class QPushButton;

class TmmDirtyWarning1 : public QDialog, public DirtyWarning {
  Q_OBJECT

 public:
  explicit TmmDirtyWarning1(QWidget* parent = nullptr);

  void OKBtnClick();
  void bn4voraiClick();
  void CancelBtnClick();

  QLabel* Label1;
  QLabel* Label2;
  QPushButton* OKBtn;
  QPushButton* bn4vorai;
  QPushButton* CancelBtn;

 protected:
  void answer(Command command);
  void keyPressEvent(QKeyEvent* event) override;
};
