// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/support/otheruser.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

// Accounts are named for the process that made them: "qsxPID" plus a count.
const char kPrefix[] = "qsx";

bool accountCommand(const std::vector<std::string>& args) {
  // useradd and userdel refuse while another holds /etc/passwd's lock, as
  // tests running side by side do: try again for a while.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (runProgram(args[0], {args.begin() + 1, args.end()}).status == 0) return true;
    usleep(200000);
  }
  return false;
}

void removeAccount(const std::string& name) { accountCommand({"/usr/sbin/userdel", name}); }

// Removes the accounts of test programs that are no longer running.
void removeStaleAccounts() {
  std::ifstream passwd("/etc/passwd");
  std::string line;
  std::vector<std::string> stale;
  while (std::getline(passwd, line)) {
    const std::string name = line.substr(0, line.find(':'));
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + sizeof kPrefix - 1);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
  }
  for (const std::string& name : stale) removeAccount(name);
}

void becomeUser(uid_t uid, gid_t gid) {
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
}

}  // namespace

OtherUser::OtherUser(const std::string& home) {
  if (geteuid() != 0 || access("/usr/sbin/useradd", X_OK) != 0) return;
  removeStaleAccounts();
  static int count = 0;
  name_ = kPrefix + std::to_string(getpid()) + "n" + std::to_string(++count);
  if (!accountCommand(
          {"/usr/sbin/useradd", "-M", "-U", "-d", home, "-s", "/usr/sbin/nologin", name_})) {
    name_.clear();
    return;
  }
  const passwd* entry = getpwnam(name_.c_str());
  if (!entry || entry->pw_uid == 0) {
    removeAccount(name_);
    name_.clear();
    return;
  }
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
}

OtherUser::~OtherUser() {
  release();
  if (!name_.empty()) removeAccount(name_);
}

bool OtherUser::run(const std::function<bool()>& fn) const {
  if (!available()) return false;
  const pid_t child = fork();
  if (child == 0) {
    becomeUser(uid_, gid_);
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

int OtherUser::execute(const std::string& program, const std::vector<std::string>& args) const {
  if (!available()) return -1;
  const pid_t child = fork();
  if (child == 0) {
    becomeUser(uid_, gid_);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool OtherUser::hold(const std::function<bool()>& fn) {
  if (!available()) return false;
  release();
  int ready[2];
  if (pipe(ready) != 0) return false;
  holder_ = fork();
  if (holder_ == 0) {
    close(ready[0]);
    becomeUser(uid_, gid_);
    const char done = fn() ? 'y' : 'n';
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char done = 'n';
  const bool ok = holder_ > 0 && read(ready[0], &done, 1) == 1 && done == 'y';
  close(ready[0]);
  return ok;
}

void OtherUser::release() {
  if (holder_ <= 0) return;
  kill(holder_, SIGKILL);
  waitpid(holder_, nullptr, 0);
  holder_ = -1;
}
