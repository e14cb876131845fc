// SPDX-License-Identifier: LGPL-2.1-or-later
// The helper qisong-trialload's own parts (platform/librarytrial.h asks
// for its runs).
#pragma once

// What ordinal 2 stores: the value ordinal 1 just read (a trial, which
// changes nothing), or 1 (the flag raised after a build).
enum class FlagStore { kValueRead, kOne };

// Loads name as LoadLibraryA does, binds ordinals 1 and 2, reads the flag,
// stores with ordinal 2 and releases the library, in this process. True
// when every step was done.
bool loadBindCallRelease(const char* name, FlagStore store);

// Runs loadBindCallRelease so that the library, whatever it does, cannot
// outlast the run or pass for done: kTrialDone when it was done within
// milliseconds, printing no more than kTrialOutputBytes; 1 otherwise.
// Nothing the library started is left when this returns.
int runContained(const char* name, FlagStore store, int milliseconds);
