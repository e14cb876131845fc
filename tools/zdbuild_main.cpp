#include <csignal>
#include <cstdio>

#include "tools/zdbuild.h"

int main(int argc, char** argv) {
  // A file size limit should fail the write, which leaves the old dictionary,
  // rather than kill the process.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  return runZdbuild(argc, argv, stdin, stdout, stderr);
}
