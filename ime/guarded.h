// SPDX-License-Identifier: LGPL-2.1-or-later
// Everything the engines do runs inside the user's input-method daemon
// (fcitx5, or ibus-daemon's engine process): an exception that escaped
// would end it, and typing in every program with it. Each entry point of a
// frontend runs its work through guarded, which catches what the core may
// throw (only a failed allocation) and logs it; the caller then drops the
// composition.
#pragma once

#include <exception>
#include <string>

#include "ime/imelog.h"

template <typename Work>
bool guarded(Work&& work) {
  try {
    work();
    return true;
  } catch (const std::exception& error) {
    imeLog(std::string("typing stopped: ") + error.what());
  } catch (...) {
    imeLog("typing stopped: unknown failure");
  }
  return false;
}
