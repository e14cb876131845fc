// SPDX-License-Identifier: LGPL-2.1-or-later
// The trial of a library on Windows: the helper qisong-trialload.exe beside
// the running program, in a job of its own.
#include "platform/librarytrial.h"

#include <string>

#include "platform/windows/win32.h"

namespace {

std::string helperPath() {
  char buffer[1024];
  const unsigned n = win32::programPath(buffer, sizeof buffer);
  const std::string self(buffer, n);
  const size_t slash = self.find_last_of("\\/");
  return slash == std::string::npos ? std::string()
                                    : self.substr(0, slash + 1) + "qisong-trialload.exe";
}

bool runHelper(const char* name, bool raise, int milliseconds) {
  if (!name || !*name || milliseconds <= 0) return false;
  const std::string helper = helperPath();
  // The job kills the helper and all it started at the limit: the helper
  // needs no limit of its own.
  return !helper.empty() && win32::runWaiting(helper.c_str(), raise ? "--raise" : nullptr, name,
                                              static_cast<unsigned>(milliseconds)) == kTrialDone;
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
