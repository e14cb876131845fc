// SPDX-License-Identifier: LGPL-2.1-or-later
// The helper's run on Linux: this process keeps, the library runs in a child
// of it. The keeper is the subreaper of everything below it, so a process
// the library starts, even in a session of its own, stays below it and is
// killed when the run ends; the child's output comes to the keeper through
// a pipe and is counted; the child says on a pipe of its own that it did
// every step, which an early exit cannot say.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/librarytrial.h"
#include "platform/trialhelper.h"

namespace {

constexpr char kDone[] = "done\n";

long long nowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Every process below root, by the parent links in /proc.
std::vector<pid_t> descendantsOf(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (name) state ppid ...: the name may hold anything, the last ')' ends it.
      const size_t close = line.rfind(')');
      if (close == std::string::npos || close + 4 > line.size()) continue;
      const pid_t parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
      children.emplace(parent, static_cast<pid_t>(std::atol(entry->d_name)));
    }
    closedir(proc);
  }
  std::vector<pid_t> found{root};
  for (size_t i = 0; i < found.size(); ++i) {
    const auto [from, to] = children.equal_range(found[i]);
    for (auto it = from; it != to; ++it) found.push_back(it->second);
  }
  found.erase(found.begin());
  return found;
}

// Kills and reaps everything below this process. Orphans come here, so the
// rounds end when no child is left; a process this user may not kill (one
// that changed its user) is given up after a while.
void killEverythingBelow() {
  const long long giveUp = nowMilliseconds() + 500;
  for (;;) {
    bool unkillable = false;
    for (const pid_t pid : descendantsOf(getpid()))
      if (kill(pid, SIGKILL) != 0 && errno == EPERM) unkillable = true;
    pid_t reaped;
    while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    if ((reaped < 0 && errno == ECHILD) || (unkillable && nowMilliseconds() >= giveUp)) return;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// The child: the steps, its streams on the output pipe, and the word that
// they were done on the report pipe.
[[noreturn]] void runChild(const std::function<bool()>& steps, int report, int output) {
  const int none = open("/dev/null", O_RDONLY);
  if (none < 0 || dup2(none, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(1);
  const bool done = steps();
  if (done && write(report, kDone, sizeof kDone - 1) != sizeof kDone - 1) _exit(1);
  _exit(done ? 0 : 1);
}

}  // namespace

int runContained(const std::function<bool()>& steps, int milliseconds) {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
  int report[2], output[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 1;
  if (pipe2(output, O_CLOEXEC) != 0) return 1;
  const long long deadline = nowMilliseconds() + milliseconds;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(report[0]);
    close(output[0]);
    runChild(steps, report[1], output[1]);
  }
  close(report[1]);
  close(output[1]);
  fcntl(report[0], F_SETFL, O_NONBLOCK);
  fcntl(output[0], F_SETFL, O_NONBLOCK);

  std::string said;
  long long printed = 0;
  bool exited = false;
  int status = 0;
  char buffer[4096];
  // Reads what is there on both pipes; false once the output is too much.
  const auto drain = [&] {
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0)
      if ((printed += n) > kTrialOutputBytes) return false;
    while (said.size() < sizeof kDone && (n = read(report[0], buffer, sizeof kDone)) > 0)
      said.append(buffer, static_cast<size_t>(n));
    return true;
  };
  bool withinBounds = true;
  while (!exited && (withinBounds = drain())) {
    const long long left = deadline - nowMilliseconds();
    if (left <= 0) {
      withinBounds = false;
      break;
    }
    pollfd fds[] = {{report[0], POLLIN, 0}, {output[0], POLLIN, 0}};
    poll(fds, 2, static_cast<int>(left < 5 ? left : 5));
    const pid_t reaped = waitpid(child, &status, WNOHANG);
    exited = reaped == child;
  }
  // What it wrote before it ended is in the pipes still.
  if (exited) withinBounds = drain();
  killEverythingBelow();
  const bool done =
      withinBounds && exited && WIFEXITED(status) && WEXITSTATUS(status) == 0 && said == kDone;
  return done ? kTrialDone : 1;
}
