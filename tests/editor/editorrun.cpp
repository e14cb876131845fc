// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/editor/editorrun.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "editor/qt/OKmes.h"
#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/messages.h"
#include "editor/qt/mmDirty.h"

// Sets up and takes down the surroundings of one editor test, and answers modal dialogs from a
// timer while the test is held up inside them. The constructor narrows PATH, makes the folder and
// sets the exception hook before it creates the windows; the destructor undoes this, windows
// first. whenModal does the waiting, and answerDirtyDialog, closeMessage and messageOf are built
// on it. They must be called before the command that opens the dialog.
EditorRun::EditorRun(bool makeInstallDir) : oldPath_(qgetenv("PATH")) {
  qputenv("PATH", "/usr/bin:/bin");
  if (makeInstallDir) dir.qisong();
  setExceptionHook([this](const QString& text) { exceptions << text; });
  createForms();
}

// The windows go first, while the hook and the narrowed PATH still hold. The hook captures this
// object, so it must be cleared before the object is gone.
EditorRun::~EditorRun() {
  destroyForms();
  setExceptionHook(nullptr);
  qputenv("PATH", oldPath_);
}

TForm1& EditorRun::form() const { return *forms().Form1; }

std::string EditorRun::file(const std::string& name) const {
  return dir.path() + "/drives/c/qisong/" + name;
}

void EditorRun::write(const std::string& name, const QByteArray& bytes) const {
  QFile out(QString::fromStdString(file(name)));
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// The marker lets a test tell an absent file from an empty one.
QByteArray EditorRun::read(const std::string& name) const {
  QFile in(QString::fromStdString(file(name)));
  if (!in.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return in.readAll();
}

QPointer<QTimer> whenModal(std::function<void(QWidget*)> action) {
  // Polls, since the dialog opens inside the call that follows. It is
  // answered once it is the active window with its focus set, as a key a
  // user presses reaches it only then; on a loaded machine that comes a
  // while after it is shown.
  auto* timer = new QTimer;
  // Shared, because a lambda that is not mutable could not count in a plain copy.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready =
        modal && QApplication::activeWindow() == modal && QApplication::focusWidget();
    // Gives up after 500 ticks of 5 ms, about 2.5 seconds. A dialog that is open by then but never
    // became active is still answered, so that the test does not hang in it.
    if (!ready && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (modal) action(modal);
  });
  timer->start(5);
  return timer;
}

void answerDirtyDialog(const QString& how) {
  whenModal([how](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    auto* warning = forms().mmDirtyWarning1;
    QVERIFY(dialog == warning);
    if (how == "yes")
      warning->OKBtn->click();
    else if (how == "no")
      warning->bn4vorai->click();
    else if (how == "cancel")
      warning->CancelBtn->click();
    else if (how == "enter") {
      QVERIFY(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else if (how == "enter on no") {
      warning->bn4vorai->setFocus();
      QTest::keyClick(warning->bn4vorai, Qt::Key_Return);
    } else if (how == "enter on cancel") {
      warning->CancelBtn->setFocus();
      QTest::keyClick(warning->CancelBtn, Qt::Key_Return);
    } else if (how == "enter, no button focused") {
      // Takes the focus off the buttons, which leaves Return to the dialog's default button.
      warning->setFocus();
      QTest::keyClick(warning, Qt::Key_Return);
    } else if (how == "escape")
      QTest::keyClick(warning, Qt::Key_Escape);
    else if (how == "closebox")
      warning->close();
  });
}

QPointer<QTimer> closeMessage(QString* seen) {
  return whenModal([seen](QWidget* modal) {
    auto* window = forms().okmes1;
    QVERIFY(modal == window);
    // seen may be null; otherwise it must outlive the watch, which writes through it later.
    if (seen) *seen = window->Memo1->toPlainText();
    window->OKBtn->click();
  });
}

QString messageOf(const std::function<void()>& command) {
  QString seen;
  const QPointer<QTimer> watch = closeMessage(&seen);
  command();
  // Ends a watch that met no window, so that it cannot answer a later one. If the timer is already
  // gone the pointer is null, and deleting null does nothing.
  delete watch.data();
  return seen;
}
