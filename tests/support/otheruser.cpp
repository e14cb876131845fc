// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/support/otheruser.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/process.h"

bool accountCommand(const std::vector<std::string>& args) {
  // useradd and userdel refuse while another holds /etc/passwd's lock, as
  // tests running side by side do: try again for a while.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (runProgram(args[0], {args.begin() + 1, args.end()}).status == 0) return true;
    usleep(200000);
  }
  return false;
}

namespace {

// Accounts are named for the process that made them: "qsxPID" plus a count.
const char kPrefix[] = "qsx";

// Each account made here has a record of that name in this folder, locked
// by the process that made it for as long as the account is meant to live.
// A record that nobody holds is what a crashed run left: its account goes.
// Accounts without a record, or whose record is held (another run, in this
// PID namespace or another), are someone else's and stay.
const char kRecords[] = "/var/lib/qisong-test-accounts";

void removeAccount(const std::string& name) {
  if (getpwnam(name.c_str())) accountCommand({"/usr/sbin/userdel", name});
}

// Removes the accounts whose records no running process holds.
void removeLeftAccounts() {
  DIR* records = opendir(kRecords);
  if (!records) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(records))
    if (std::string name = entry->d_name; name.rfind(kPrefix, 0) == 0) names.push_back(name);
  closedir(records);
  for (const std::string& name : names) {
    const std::string path = std::string(kRecords) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat held, there;
    // Still the record of that name once locked: another run's sweep may
    // have removed it meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
        lstat(path.c_str(), &there) == 0 && held.st_ino == there.st_ino &&
        held.st_dev == there.st_dev) {
      removeAccount(name);
      unlink(path.c_str());
    }
    close(fd);
  }
}

// A new record, locked: its name, and the descriptor that holds the lock
// (-1 when none could be made). Made under a name of its own and then put
// in place, so that no sweep finds it unlocked.
std::pair<std::string, int> newRecord() {
  if (mkdir(kRecords, 0700) != 0 && errno != EEXIST) return {"", -1};
  std::random_device random;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char name[16];
    // A letter first: no part of the name reads as a process id.
    std::snprintf(name, sizeof name, "%sr%08x", kPrefix, static_cast<unsigned>(random()));
    if (getpwnam(name)) continue;
    const std::string path = std::string(kRecords) + "/" + name;
    const std::string draft = std::string(kRecords) + "/." + name;
    const int fd = open(draft.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    const bool placed = flock(fd, LOCK_EX) == 0 && link(draft.c_str(), path.c_str()) == 0;
    unlink(draft.c_str());
    if (placed) return {name, fd};
    close(fd);
  }
  return {"", -1};
}

void becomeUser(uid_t uid, gid_t gid) {
  // The user id goes last: once root is given up, the groups and the group id can no longer be
  // changed.
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
}

}  // namespace

OtherUser::OtherUser(const std::string& home) {
  if (geteuid() != 0 || access("/usr/sbin/useradd", X_OK) != 0) return;
  removeLeftAccounts();
  std::tie(name_, record_) = newRecord();
  if (record_ < 0) return;
  if (!accountCommand(
          {"/usr/sbin/useradd", "-M", "-U", "-d", home, "-s", "/usr/sbin/nologin", name_})) {
    forget();
    return;
  }
  const passwd* entry = getpwnam(name_.c_str());
  if (!entry || entry->pw_uid == 0) {
    removeAccount(name_);
    forget();
    return;
  }
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
}

OtherUser::~OtherUser() {
  release();
  if (!name_.empty()) removeAccount(name_);
  forget();
}

void OtherUser::forget() {
  if (record_ >= 0) {
    unlink((std::string(kRecords) + "/" + name_).c_str());
    close(record_);
  }
  record_ = -1;
  name_.clear();
}

bool OtherUser::run(const std::function<bool()>& fn) const {
  if (!available()) return false;
  const pid_t child = fork();
  if (child == 0) {
    becomeUser(uid_, gid_);
    // _exit keeps the child from running the test program's exit handlers and flushing its copied
    // output buffers.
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
    // The child stays paused whichever answer fn gave; the byte carries that answer and tells the
    // parent that fn has finished.
    const char done = fn() ? 'y' : 'n';
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // With this copy of the write end closed, a child that dies before writing gives read() an end
  // of file instead of an endless wait.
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
