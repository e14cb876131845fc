// SPDX-License-Identifier: LGPL-2.1-or-later
// lktv410-snapshot FILE.png: renders the main window, as the editor starts
// with the current drive root, into a picture (for the README). Run it with
// QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/looks.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: lktv410-snapshot FILE.png\n");
    return 2;
  }
  setUpApplication();
  createForms();
  TForm1& form = *forms().Form1;
  form.show();
  form.FormActivate();
  QTest::qWait(200);
  const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
  destroyForms();
  if (!saved) std::fprintf(stderr, "lktv410-snapshot: cannot write %s\n", argv[1]);
  return saved ? 0 : 1;
}
