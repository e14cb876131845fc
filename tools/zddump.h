// zddump: prints a .zd dictionary's header and entries, checking its form.
#pragma once

#include <cstdio>

// Returns the exit status: 0 printed, 1 unreadable or not a well-formed .zd
// (nothing is printed to out then), 2 bad arguments.
int runZddump(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
