// SPDX-License-Identifier: LGPL-2.1-or-later
// A library tried in a process of its own before this one loads it: no check
// can judge a library's code, and a damaged one may crash or hang whoever
// loads it. The trial runs the helper program qisong-trialload, which lies
// beside the running program: it loads the library, binds ordinals 1 and 2,
// reads the flag with ordinal 1, stores the value just read with ordinal 2
// (no change), releases it and says that it did all of that. Whatever the
// library starts, and all it prints, stays inside the helper's run.
#pragma once

#include "platform/library.h"

// How long a trial may take before its process is killed.
constexpr int kTrialMilliseconds = 2000;

// The helper's exit status when it did everything it was asked to: no
// library that exits early, with 0 or any status, passes for one that did.
constexpr int kTrialDone = 66;

// What a library may print during its trial; more fails it.
constexpr int kTrialOutputBytes = 64 << 10;

// Whether the trial of name (as LoadLibraryA takes it: a path, or a bare
// name searched as LoadLibraryA searches it) ended within the limit with
// the library loaded, both ordinals bound and called and the library
// released. False when the helper is missing, dies, hangs, prints too much,
// or finds no such library. The trial's process and everything it started
// are gone when this returns.
bool libraryPassesTrial(const char* name, int milliseconds = kTrialMilliseconds);

// Raises the flag (ordinal 2 with 1) of the library name in the helper's
// process, as its trial runs: a library that crashes or hangs at that call
// takes only the helper with it. True when the helper did so.
bool raiseFlagInTrial(const char* name, int milliseconds = kTrialMilliseconds);

// LoadLibraryA(name) after a trial that passed; null without loading
// anything when it did not. What remains is what the trial cannot show: a
// file changed between the trial and the load, and damage that differs with
// where the library is placed in memory.
HMODULE loadLibraryAfterTrial(const char* name, int milliseconds = kTrialMilliseconds);
