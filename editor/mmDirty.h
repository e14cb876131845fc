// TmmDirtyWarning1: the unsaved-changes dialog, and the home of the
// editor's modified flag.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TmmDirtyWarning1 : public QDialog {
  Q_OBJECT

 public:
  explicit TmmDirtyWarning1(QWidget* parent = nullptr);

  void SetAnswers(bool yes, bool no, bool cancel);
  void OKBtnClick();
  void bn4voraiClick();
  void CancelBtnClick();

  bool dirty = false;  // the editor's modified flag
  bool ansYes = false;
  bool ansNo = false;
  bool ansCancel = false;

  QFrame* Bevel1;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* OKBtn;
  QPushButton* bn4vorai;
  QPushButton* CancelBtn;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
