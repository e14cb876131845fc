// SPDX-License-Identifier: LGPL-2.1-or-later
// TProgressBar: the main window's progress bar, stepped as the VCL's is.
//
// Each StepIt adds one to the position, and a step beyond the maximum
// starts over from the minimum. The position follows every step; the bar
// is drawn at most every few hundredths of a second while steps come fast,
// so that drawing never dominates the work the steps stand for.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>

class TProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  using QProgressBar::QProgressBar;

  void StepIt();
  int Position() const { return position_; }
  // Sets the position and shows it at once.
  void setPosition(int position);

  // No text is shown, so none is formatted at each step.
  QString text() const override { return QString(); }

 signals:
  void stepped(int position);

 private:
  int position_ = 0;
  QElapsedTimer shown_;  // since the bar was last drawn
};
