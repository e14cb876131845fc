// SPDX-License-Identifier: LGPL-2.1-or-later
#include <cstdio>

#include "tools/zdlookup.h"

// Runs zdlookup on the process's standard streams and returns its status.
int main(int argc, char** argv) { return runZdlookup(argc, argv, stdin, stdout, stderr); }
