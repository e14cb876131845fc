// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/support/scopedenv.h"

#include <cstdlib>

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied because a later setenv may invalidate getenv's pointer; had_ tells an
  // empty variable from an unset one.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  set(value);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

void ScopedEnv::set(const char* value) {
  if (value)
    setenv(name_.c_str(), value, 1);
  else
    unsetenv(name_.c_str());
}
