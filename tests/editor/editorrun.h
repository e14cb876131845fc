// SPDX-License-Identifier: LGPL-2.1-or-later
// The editor's five windows made for one test, over a drive root of its own,
// with the exception box and the modal dialogs answered by the test.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>

#include "tests/support/tempdir.h"

class QWidget;
class TForm1;

class EditorRun {
 public:
  // Makes C:\qisong (unless told not to) and the five windows, hidden.
  explicit EditorRun(bool makeInstallDir = true);
  ~EditorRun();

  TForm1& form() const;
  // Host path of a file in C:\qisong.
  std::string file(const std::string& name) const;
  void write(const std::string& name, const QByteArray& bytes) const;
  QByteArray read(const std::string& name) const;

  // The texts the exception box would have shown, in order.
  QStringList exceptions;
  TempDir dir;
  RuntimeDir runtime{dir};  // a flag of the test's own

 private:
  // PATH without the user's folders, where an installed qs32zd.dll may lie.
  QByteArray oldPath_;
};

// Runs action on the next modal dialog to open (a dialog opened by the call
// that follows); the dialog must be closed by the action. The watch ends by
// itself after a few seconds without a dialog; deleting it ends it at once.
QPointer<QTimer> whenModal(std::function<void(QWidget*)> action);

// Answers the unsaved-changes dialog the next time it opens: "yes", "no",
// "cancel" (its buttons), "enter" (on the button focused as it opens),
// "enter on no", "enter on cancel", "enter, no button focused", "escape"
// (keys) or "closebox".
void answerDirtyDialog(const QString& how);

// Closes the next message window, handing its text to seen.
QPointer<QTimer> closeMessage(QString* seen);

// Runs command and returns the text of the message window it showed (and
// closed), or "" when it showed none.
QString messageOf(const std::function<void()>& command);
