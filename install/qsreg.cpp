// SPDX-License-Identifier: LGPL-2.1-or-later
// qsreg: registers the input method module already in the system directory.
// Prints nothing, ignores its arguments; the exit status is the
// registration's result (see README: the low 8 bits of the handle).
#include "layout/layout.h"
#include "registration/imm.h"

int main() { return static_cast<int>(ImmInstallIMEA(kImeFileName, kLayoutText)); }
