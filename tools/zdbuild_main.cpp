// SPDX-License-Identifier: LGPL-2.1-or-later
#include <malloc.h>

#include <csignal>
#include <cstdio>

#include "tools/zdbuild.h"

int main(int argc, char** argv) {
  // A file size limit should fail the write, which leaves the old dictionary,
  // rather than kill the process.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef M_MMAP_THRESHOLD
  // A large build's buffers of a few MiB come and go (the read pieces, the
  // sort's keys); mapped apart, each goes back to the system when freed
  // instead of staying in the heap, which keeps the peak memory down.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return runZdbuild(argc, argv, stdin, stdout, stderr);
}
