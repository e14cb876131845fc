// SPDX-License-Identifier: LGPL-2.1-or-later
// zdlookup: what the input method offers for a typed key.
#pragma once

#include <cstdio>

// Runs zdlookup with its arguments (argv[0] is the program name). Standard
// input is read for the file "-". Returns the exit status (tools/options.h):
// kExitOk something matched, kExitNoMatch nothing did, kExitUsage bad
// arguments, kExitBadDictionary an unreadable or malformed dictionary (the
// reason on err, as zddump gives it), kExitOutput out could not be written.
int runZdlookup(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
