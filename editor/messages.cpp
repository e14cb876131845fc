/*
 * Reports an error in a modal critical box, or hands its text to a hook instead when one is set;
 * setting an empty function brings the box back.
 */
#include "editor/messages.h"

#include <QApplication>
#include <QMessageBox>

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
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

void setExceptionHook(std::function<void(const QString&)> hook_) { hook() = std::move(hook_); }
