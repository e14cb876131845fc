// SPDX-License-Identifier: LGPL-2.1-or-later
// Another local user, for the hostile cases: a throwaway account made when
// the tests run as root (CI does), removed again when the object goes. Each
// has a record that its maker holds while it runs; an account whose record
// nobody holds, left by a test program that died, is removed by the next
// one that makes its own. No other account is touched.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class OtherUser {
 public:
  // home: the account's home folder in the password database (not made).
  explicit OtherUser(const std::string& home = "/nonexistent");
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // False when not root or the account could not be made: skip the case.
  bool available() const { return uid_ != 0; }
  uid_t uid() const { return uid_; }
  const std::string& name() const { return name_; }
  gid_t gid() const { return gid_; }

  // Runs fn in a child process as this user; true when fn gave true.
  bool run(const std::function<bool()>& fn) const;

  // Runs the program as this user with the test's environment; its exit
  // status, or -1 when it could not be run or did not end by itself.
  int execute(const std::string& program, const std::vector<std::string>& args = {}) const;

  // Runs fn as this user in a child that then stays until release() (or the
  // object's end): a lock it took is held meanwhile. False when fn failed.
  bool hold(const std::function<bool()>& fn);
  void release();

 private:
  // Drops the record and the name, once the account is gone or was never made.
  void forget();

  std::string name_;
  int record_ = -1;  // holds the record's lock
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t holder_ = -1;
};

// Runs useradd or userdel (args[0]) with the rest of args, tried again for a
// while when another holds /etc/passwd's lock: whether it succeeded.
bool accountCommand(const std::vector<std::string>& args);
