// SPDX-License-Identifier: LGPL-2.1-or-later
// lktv410: the table editor. Program start: the builder exists before any
// window (a static object of the builder library); then the five windows in
// their order, and the message loop until the main window has closed.
#include <QApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/looks.h"
#include "editor/qt/messages.h"
#include "platform/version.h"

namespace {

// The status when there is no display to show the windows on. Qt itself
// would abort (status 134) with advice to reinstall, which does not fit.
constexpr int kExitNoDisplay = 3;

void noDisplay(const std::string& reason) {
  std::fprintf(stderr, "lktv410: needs a display to show its windows on: %s\n", reason.c_str());
  std::fflush(stderr);
  std::_Exit(kExitNoDisplay);
}

// Whether Qt has been told where to show windows: a display in the
// environment, or a platform chosen by QT_QPA_PLATFORM or -platform.
bool displayNamed(int argc, char** argv) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) == 0) ++arg;
    if (std::strcmp(arg, "-platform") == 0 || std::strncmp(arg, "-platform=", 10) == 0) return true;
  }
  return false;
}

// While the application starts, Qt's platform messages are held back: when
// no platform comes up (a display that cannot be reached), the first of
// them is the reason given in one line; otherwise they are passed on.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
QtMessageHandler passOn = nullptr;
bool starting = true;
std::vector<HeldMessage> held;

void startingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const bool platform = context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0;
  if (starting && type == QtFatalMsg)
    noDisplay(held.empty() ? text.section(QLatin1Char('\n'), 0, 0).toStdString()
                           : held.front().text.toStdString());
  if (starting && platform) {
    held.push_back({type, context.category, text});
    return;
  }
  passOn(type, context, text);
}

void passOnHeld() {
  starting = false;
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    passOn(message.type, context, message.text);
  }
  held.clear();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return printVersion("lktv410", stdout) ? 0 : 1;
  if (!displayNamed(argc, argv)) noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  // A file size limit fails a save, which keeps the old file, instead of
  // ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  passOn = qInstallMessageHandler(startingHandler);
  QApplication application(argc, argv);
  passOnHeld();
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
