// SPDX-License-Identifier: LGPL-2.1-or-later
// zddump: prints a .zd dictionary's header and entries, checking its form.
#pragma once

#include <cstdio>

// Returns the exit status (tools/options.h): kExitOk printed, kExitUsage
// bad arguments, kExitBadDictionary unreadable or not a well-formed .zd
// (nothing is printed to out then), kExitOutput out could not be written.
int runZddump(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
