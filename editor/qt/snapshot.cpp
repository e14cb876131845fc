// SPDX-License-Identifier: LGPL-2.1-or-later
// lktv410-snapshot FILE.png [WINDOW]: renders one of the editor's windows,
// as the editor starts with the current drive root, into a picture (for
// the README, and to compare the windows' looks across changes). WINDOW is
// Form1 (the main window, the default), mmDirtyWarning1, okmes1, aboutbox1
// or SCCheh1. Run it with QT_QPA_PLATFORM=offscreen where there is no
// display.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/core/texts.h"
#include "editor/qt/OKmes.h"
#include "editor/qt/SCCheh.h"
#include "editor/qt/about1.h"
#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/looks.h"
#include "editor/qt/mmDirty.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: lktv410-snapshot FILE.png [WINDOW]\n");
    return 2;
  }
  setUpApplication();
  createForms();
  TForm1& form = *forms().Form1;
  form.show();
  form.FormActivate();
  const char* name = argc == 3 ? argv[2] : "Form1";
  QWidget* window = &form;
  if (std::strcmp(name, "mmDirtyWarning1") == 0) window = forms().mmDirtyWarning1;
  if (std::strcmp(name, "okmes1") == 0) {
    // A build's report, as the editor words it.
    forms().okmes1->setMessage(QString::fromUtf8(std::string(kReportCount) + "2" + kReportEntries +
                                                 kReportDone + "C:\\qisong\\lkt-qs1.zd"));
    window = forms().okmes1;
  }
  if (std::strcmp(name, "aboutbox1") == 0) window = forms().aboutbox1;
  if (std::strcmp(name, "SCCheh1") == 0) window = forms().SCCheh1;
  if (window != &form) window->show();
  QTest::qWait(200);
  const bool saved = window->grab().save(QString::fromLocal8Bit(argv[1]));
  destroyForms();
  if (!saved) std::fprintf(stderr, "lktv410-snapshot: cannot write %s\n", argv[1]);
  return saved ? 0 : 1;
}
