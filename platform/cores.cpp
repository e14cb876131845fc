// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/cores.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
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
