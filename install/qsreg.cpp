// SPDX-License-Identifier: LGPL-2.1-or-later
// qsreg: registers the input method module already in the system directory.
// Prints nothing, ignores its arguments; the exit status is the
// registration's result (see man/qsinst.1: the low 8 bits of the handle). Only
// "--version" as the one argument prints the version and does nothing else.
#include <cstdio>
#include <cstring>

#include "layout/layout.h"
#include "platform/version.h"
#include "registration/imm.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return printVersion("qsreg", stdout) ? 0 : 1;
  return static_cast<int>(ImmInstallIMEA(kImeFileName, kLayoutText));
}
