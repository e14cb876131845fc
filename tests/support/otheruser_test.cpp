// SPDX-License-Identifier: LGPL-2.1-or-later
// The throwaway accounts of the hostile cases: a run removes the accounts it
// made and those whose maker died, and no account of anyone else, however
// it is named.
#include "tests/support/otheruser.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

bool exists(const std::string& name) { return getpwnam(name.c_str()) != nullptr; }

// A process id that no process has now: a child's, once it is reaped.
pid_t goneProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Makes an account in a child that then dies as a crash would (its
// destructors never run), or stays alive until released: the account's name.
struct OtherRun {
  explicit OtherRun(bool crash) {
    int names[2];
    if (pipe(names) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(names[0]);
      auto* user = new OtherUser;  // never destroyed
      const std::string made = user->name() + "\n";
      if (write(names[1], made.data(), made.size()) < 0) _exit(1);
      if (crash) raise(SIGKILL);
      for (;;) pause();
    }
    close(names[1]);
    char buffer[64];
    const ssize_t n = read(names[0], buffer, sizeof buffer);
    close(names[0]);
    if (n > 1) name.assign(buffer, static_cast<size_t>(n - 1));
    if (crash) finish();
  }
  ~OtherRun() { finish(); }
  void finish() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  pid_t pid = -1;
  std::string name;
};

}  // namespace

TEST(OtherUser, ARunRemovesOnlyWhatItOrACrashedRunMade) {
  if (geteuid() != 0) {
    // No accounts without root: none is made, none is touched.
    OtherUser user;
    EXPECT_FALSE(user.available());
    EXPECT_TRUE(user.name().empty());
    return;
  }
  // An account of someone else's, named as a dead test program's would
  // have been, and a live run's account beside this one.
  const std::string foreign = "qsx" + std::to_string(goneProcessId()) + "n1";
  ASSERT_TRUE(accountCommand(
      {"/usr/sbin/useradd", "-M", "-U", "-d", "/nonexistent", "-s", "/usr/sbin/nologin", foreign}));
  OtherRun live(false), crashed(true);
  ASSERT_FALSE(crashed.name.empty());
  ASSERT_FALSE(live.name.empty());
  EXPECT_TRUE(exists(crashed.name));

  std::string mine;
  {
    OtherUser user;
    ASSERT_TRUE(user.available());
    mine = user.name();
    EXPECT_TRUE(exists(mine));
    EXPECT_FALSE(exists(crashed.name)) << "what a crashed run left goes";
    EXPECT_TRUE(exists(live.name)) << "another run's account stays";
    EXPECT_TRUE(exists(foreign)) << "an account without a record is no one's to remove";
  }
  EXPECT_FALSE(exists(mine));
  live.finish();
  accountCommand({"/usr/sbin/userdel", foreign});
  OtherUser next;  // sweeps what the live run left when it was killed
  EXPECT_FALSE(exists(live.name));
}
