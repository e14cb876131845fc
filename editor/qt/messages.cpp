// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "editor/core/texts.h"

namespace {

std::function<void(const QString&)>& hook() {
  static std::function<void(const QString&)> instance;
  return instance;
}

}  // namespace

void showException(QWidget* parent, const QString& text) {
  if (hook()) {
    hook()(text);
    return;
  }
  // Captioned with the application's title, as the platform's exception box is.
  QMessageBox::critical(parent, QString::fromUtf8(kApplicationTitle), text);
}

void setExceptionHook(std::function<void(const QString&)> hook_) { hook() = std::move(hook_); }
