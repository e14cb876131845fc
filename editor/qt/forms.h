// SPDX-License-Identifier: LGPL-2.1-or-later
// The program's five windows, one instance each, created hidden in this
// order at start-up: the main window first, then the dialogs it uses.
#pragma once

class TForm1;
class TSCCheh1;
class Taboutbox1;
class TmmDirtyWarning1;
class Tokmes1;

struct Forms {
  TForm1* Form1 = nullptr;
  TSCCheh1* SCCheh1 = nullptr;
  Taboutbox1* aboutbox1 = nullptr;
  TmmDirtyWarning1* mmDirtyWarning1 = nullptr;
  Tokmes1* okmes1 = nullptr;
};

// The windows of the program (all null before createForms).
Forms& forms();

// Creates the five windows in their order; the caller owns them through
// forms() and deletes them with destroyForms().
void createForms();
void destroyForms();
