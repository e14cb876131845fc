// SPDX-License-Identifier: LGPL-2.1-or-later
// Taboutbox1: the About box.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class Taboutbox1 : public QDialog {
  Q_OBJECT

 public:
  explicit Taboutbox1(QWidget* parent = nullptr);

  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Comments;
  // Set from the form's ContactLine controls, which must include one for each of the items 0 to 3.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
};
