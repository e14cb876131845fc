// SPDX-License-Identifier: LGPL-2.1-or-later
// zdbuild: builds phrase text into a .zd dictionary with the editor's builder.
#pragma once

#include <cstdio>

// Runs zdbuild with its arguments (argv[0] is the program name). Standard
// input is read for the file "-". Returns the exit status (tools/options.h):
// kExitOk written, kExitFailed an input could not be read or the dictionary
// not written, kExitUsage bad arguments.
int runZdbuild(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
