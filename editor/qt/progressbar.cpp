// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/progressbar.h"

namespace {

constexpr int kDrawInterval = 40;  // milliseconds

}  // namespace

void TProgressBar::StepIt() {
  position_ = position_ >= maximum() ? minimum() : position_ + 1;
  emit stepped(position_);
  if (shown_.isValid() && shown_.elapsed() < kDrawInterval) return;
  setValue(position_);
  repaint();  // a build keeps the event loop waiting
  shown_.start();
}

void TProgressBar::setPosition(int position) {
  position_ = position;
  setValue(position);
  shown_.invalidate();
}
