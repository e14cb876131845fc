// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/memory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>  // defines __GLIBC__ on glibc
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void lowerThreadPriority() {
#if defined(__linux__)
  // On Linux a thread's nice value is its own.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

void* allocatePages(std::size_t bytes) {
#if defined(__linux__)
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
#else
  return ::operator new(bytes);
#endif
}

void freePages(void* block, std::size_t bytes) noexcept {
#if defined(__linux__)
  munmap(block, bytes);
#else
  (void)bytes;
  ::operator delete(block);
#endif
}

namespace {

// The value of a "Name:   123 kB" line of a /proc file, in bytes; none when
// it is not there.
bool procValue(const char* file, const std::string& name, unsigned long long* bytes) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    *bytes = std::strtoull(line.c_str() + name.size() + 1, nullptr, 10) * 1024;
    return true;
  }
  return false;
}

// The room under a limit that the process's own figure counts against.
unsigned long long roomUnder(int resource, const char* figure) {
#if defined(__linux__)
  rlimit limit{};
  unsigned long long used = 0;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      !procValue("/proc/self/status", figure, &used))
    return ULLONG_MAX;
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
#else
  (void)resource;
  (void)figure;
  return ULLONG_MAX;
#endif
}

// The room under the memory limit of the process's control group (v2).
unsigned long long roomInGroup() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(groups, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  if (path.empty()) return ULLONG_MAX;
  const std::string folder = "/sys/fs/cgroup" + path;
  std::ifstream maxFile(folder + "/memory.max"), currentFile(folder + "/memory.current");
  std::string max;
  unsigned long long current = 0;
  if (!(maxFile >> max) || max == "max" || !(currentFile >> current)) return ULLONG_MAX;
  const unsigned long long limit = std::strtoull(max.c_str(), nullptr, 10);
  return limit > current ? limit - current : 0;
}

}  // namespace

unsigned long long memoryRoom() {
  unsigned long long room = ULLONG_MAX;
#if defined(__linux__)
  room =
      std::min({roomUnder(RLIMIT_AS, "VmSize"), roomUnder(RLIMIT_DATA, "VmData"), roomInGroup()});
#endif
  unsigned long long available = 0, swap = 0;
  if (procValue("/proc/meminfo", "MemAvailable", &available)) {
    procValue("/proc/meminfo", "SwapFree", &swap);
    room = std::min(room, available + swap);
  }
  return room;
}
