/*
 * Hands the arguments and standard streams to runZdlookup and returns its status.
 */
#include <cstdio>

#include "tools/zdlookup.h"

int main(int argc, char** argv) { return runZdlookup(argc, argv, stdin, stdout, stderr); }
