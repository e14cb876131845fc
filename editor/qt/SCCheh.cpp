// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/SCCheh.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include "editor/core/manualtext.h"
#include "editor/qt/formdraw.h"

TSCCheh1::TSCCheh1(QWidget* parent) : QWidget(parent, Qt::Window) {
  setFormLooks(this, kManualForm);
  // Left open, it does not keep the program running once the main window
  // has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  drawControls(this, kManualForm, {});
  PageControl1 = drawn<QTabWidget>(this, "PageControl1");
  for (int i = 0; i < kManualPages; ++i) {
    TabSheet[i] =
        drawn<QWidget>(this, QByteArray("TabSheet" + QByteArray::number(i + 1)).constData());
    Memo[i] =
        drawn<QPlainTextEdit>(this, QByteArray("Memo" + QByteArray::number(i + 1)).constData());
  }
}
