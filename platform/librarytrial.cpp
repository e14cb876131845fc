// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/librarytrial.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kHelperName[] = "qisong-trialload";

// Beside the program (the build tree, the Windows layout), else where an
// installed tree keeps its helper programs: ../libexec from bin/.
std::string helperPath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  const std::string self(buffer, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = self.substr(0, slash + 1);
  for (const std::string& candidate :
       {folder + kHelperName, folder + "../libexec/" + kHelperName}) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The helper's own limit, inside the caller's: time to kill what the library
// started and to end before the caller gives up on it.
int helperLimit(int milliseconds) { return milliseconds - std::min(100, milliseconds / 4); }

// Starts the helper with its standard streams on /dev/null; it keeps the
// library's output to itself. posix_spawn, not fork: the caller may have
// threads (the editor's window system does).
pid_t startHelper(const std::string& helper, const char* name, bool raise, int milliseconds) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that whatever the library starts is killed with
  // it; signals the caller blocks or ignores are the helper's defaults again.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> args = {helper, "--within", std::to_string(helperLimit(milliseconds))};
  if (raise) args.push_back("--raise");
  args.push_back(name);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for pid up to milliseconds; past that kills it. Its exit status, or
// -1 when it did not exit by itself. The helper kills what the library
// started; its group goes too, should the helper itself be stuck. The
// group is killed before the helper is reaped: until then its number can
// be no one else's.
int finish(pid_t pid, int milliseconds) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool exited = false;
  for (;;) {
    siginfo_t info{};
    const int got = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (got == 0 && info.si_pid == pid) {
      exited = true;
      break;
    }
    if (got != 0 && errno != EINTR) return -1;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long waited =
        (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
    if (waited >= milliseconds * 1000000LL) break;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool runHelper(const char* name, bool raise, int milliseconds) {
  if (!name || !*name || milliseconds <= 0) return false;
  const std::string helper = helperPath();
  if (helper.empty() || access(helper.c_str(), X_OK) != 0) return false;
  const pid_t pid = startHelper(helper, name, raise, milliseconds);
  return pid > 0 && finish(pid, milliseconds) == kTrialDone;
}

}  // namespace

bool libraryPassesTrial(const char* name, int milliseconds) {
  return runHelper(name, false, milliseconds);
}

bool raiseFlagInTrial(const char* name, int milliseconds) {
  return runHelper(name, true, milliseconds);
}

HMODULE loadLibraryAfterTrial(const char* name, int milliseconds) {
  return libraryPassesTrial(name, milliseconds) ? LoadLibraryA(name) : nullptr;
}
