// SPDX-License-Identifier: LGPL-2.1-or-later
// lktv410: the table editor. Program start: the builder exists before any
// window (a static object of the builder library); then the five windows in
// their order, and the message loop until the main window has closed.
#include <QApplication>
#include <csignal>
#include <exception>

#include "editor/forms.h"
#include "editor/lktv4101.h"
#include "editor/looks.h"
#include "editor/messages.h"

int main(int argc, char** argv) {
  // A file size limit fails a save, which keeps the old file, instead of
  // ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  try {
    setUpApplication();
    createForms();
    forms().Form1->show();
    application.exec();
  } catch (const std::exception& failure) {
    showException(nullptr, QString::fromLocal8Bit(failure.what()));
  }
  destroyForms();
  return 0;
}
