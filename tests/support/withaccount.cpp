// SPDX-License-Identifier: LGPL-2.1-or-later
// with-account HOME COMMAND ARG...: runs COMMAND with a throwaway account
// (tests/support/otheruser.h) whose home is HOME, named in QISONG_ACCOUNT;
// the account goes when the command ends, and if this program is killed,
// with the next run that makes one. Exit status: the command's, 77 when no
// account could be made (not root), 1 when the command could not be run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/otheruser.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  OtherUser user(argv[1]);
  if (!user.available()) return 77;
  setenv("QISONG_ACCOUNT", user.name().c_str(), 1);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
