/*
 * Hands the arguments and standard streams to runZddump and returns its status.
 */
#include <cstdio>

#include "tools/zddump.h"

int main(int argc, char** argv) { return runZddump(argc, argv, stdin, stdout, stderr); }
