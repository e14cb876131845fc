// SPDX-License-Identifier: LGPL-2.1-or-later
// TSCCheh1: the manual window, six pages of the user manual.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTabWidget;

class TSCCheh1 : public QWidget {
  Q_OBJECT

 public:
  explicit TSCCheh1(QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QWidget* TabSheet[6];
  QPlainTextEdit* Memo[6];
};
