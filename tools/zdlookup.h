// zdlookup: what the input method offers for a typed key.
#pragma once

#include <cstdio>

// Runs zdlookup with its arguments (argv[0] is the program name). Standard
// input is read for the file "-". Returns the exit status: 0 something
// matched, 1 nothing did, 2 bad arguments or an unreadable or malformed
// dictionary (the reason on err).
int runZdlookup(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
