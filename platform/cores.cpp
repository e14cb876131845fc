// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/cores.h"

#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

int usableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

#ifdef __linux__
namespace {

// The threads running on the whole machine now, this one counted: the
// fourth field of /proc/loadavg, "running/existing". 0 when unknown.
int runningThreads() {
  const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
  }
  int running = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    running = running * 10 + (*p - '0');
    if (running > 1 << 20) return 0;
  }
  return *p == '/' ? running : 0;
}

}  // namespace
#endif

int idleCores() {
  const int usable = usableCores();
#ifdef __linux__
  const int running = runningThreads();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (running > 0 && online > 0) {
    const long idle = online - (running - 1);
    if (idle < usable) return idle > 1 ? static_cast<int>(idle) : 1;
  }
#endif
  return usable;
}

int currentCore() {
#ifdef __linux__
  return sched_getcpu();
#else
  return -1;
#endif
}

void keepOffCore(int core) {
#ifdef __linux__
  cpu_set_t set;
  if (core < 0 || core >= CPU_SETSIZE || sched_getaffinity(0, sizeof set, &set) != 0) return;
  if (!CPU_ISSET(core, &set) || CPU_COUNT(&set) < 2) return;
  CPU_CLR(core, &set);
  sched_setaffinity(0, sizeof set, &set);
#else
  (void)core;
#endif
}
