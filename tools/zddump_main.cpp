// SPDX-License-Identifier: LGPL-2.1-or-later
#include <cstdio>

#include "tools/zddump.h"

// Runs zddump on the process's standard streams and returns its status.
int main(int argc, char** argv) { return runZddump(argc, argv, stdin, stdout, stderr); }
