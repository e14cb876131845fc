// SPDX-License-Identifier: LGPL-2.1-or-later
// A library tried in a process of its own before this one loads it: no check
// can judge a library's code, and a damaged one may crash or hang whoever
// loads it. The trial runs the helper program qisong-trialload, which lies
// beside the running program: it loads the library, binds ordinals 1 and 2,
// calls ordinal 1 (a read, no change) once and releases it.
#pragma once

#include "platform/library.h"

// How long a trial may take before its process is killed.
constexpr int kTrialMilliseconds = 2000;

// Whether the trial of name (as LoadLibraryA takes it: a path, or a bare
// name searched as LoadLibraryA searches it) ended within the limit with
// the library loaded, both ordinals bound and ordinal 1 called. False when
// the helper is missing, dies, hangs, or finds no such library. The trial's
// process is always gone when this returns.
bool libraryPassesTrial(const char* name, int milliseconds = kTrialMilliseconds);

// LoadLibraryA(name) after a trial that passed; null without loading
// anything when it did not. What remains is what the trial cannot show: a
// file changed between the trial and the load, damage that differs with
// where the library is placed in memory, and code that only a later call
// (ordinal 2, unloading) runs.
HMODULE loadLibraryAfterTrial(const char* name);
