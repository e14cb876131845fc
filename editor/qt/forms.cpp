// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/forms.h"

#include "editor/qt/OKmes.h"
#include "editor/qt/SCCheh.h"
#include "editor/qt/about1.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/mmDirty.h"

// Holds the program's windows in one static record, filled by createForms and emptied by
// destroyForms.
Forms& forms() {
  static Forms instance;
  return instance;
}

void createForms() {
  Forms& f = forms();
  f.Form1 = new TForm1;
  f.SCCheh1 = new TSCCheh1;
  f.aboutbox1 = new Taboutbox1;
  f.mmDirtyWarning1 = new TmmDirtyWarning1;
  f.Form1->attachDirtyWarning(f.mmDirtyWarning1);
  f.okmes1 = new Tokmes1;
}

void destroyForms() {
  Forms& f = forms();
  delete f.okmes1;
  // Detached before the warning is deleted; Form1 is null when start-up failed before creating it.
  if (f.Form1) f.Form1->attachDirtyWarning(nullptr);
  delete f.mmDirtyWarning1;
  delete f.aboutbox1;
  delete f.SCCheh1;
  delete f.Form1;
  // All null again, so a second call deletes nothing.
  f = Forms{};
}
