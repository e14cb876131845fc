// SPDX-License-Identifier: LGPL-2.1-or-later
// An environment variable set for one scope: the old value (or its absence)
// comes back when the scope ends, so that no test leaks a HOME or an XDG
// folder into the next.
#pragma once

#include <string>

class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value);
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Changes the value again; the one restored stays the first.
  void set(const char* value);

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};
