#include <csignal>
#include <cstdio>

#include "tools/zdbuild.h"

int main(int argc, char** argv) {
  // A file size limit should fail the write, which leaves the old dictionary,
  // rather than kill the process.
  std::signal(SIGXFSZ, SIG_IGN);
  return runZdbuild(argc, argv, stdin, stdout, stderr);
}
