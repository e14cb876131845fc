// SPDX-License-Identifier: LGPL-2.1-or-later
// Tokmes1: the message window, and ShowOkmes, through which the editor
// tells the user what a command did.
#pragma once

#include <QDialog>

class QFrame;
class QPushButton;
class QTextEdit;

class Tokmes1 : public QDialog {
  Q_OBJECT

 public:
  explicit Tokmes1(QWidget* parent = nullptr);
  // Shows text, its lines separated by CR LF, as centred lines.
  void setMessage(const QString& text);

  QTextEdit* Memo1;
  QPushButton* OKBtn;
};

// Sets the message window's text and shows it modally until it is closed.
void ShowOkmes(const QString& text);
