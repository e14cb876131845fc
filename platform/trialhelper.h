// SPDX-License-Identifier: LGPL-2.1-or-later
// The containment of the helper qisong-trialload (platform/librarytrial.h
// asks for its runs; zdflag/trialload_main.cpp is the helper).
#pragma once

#include <functional>

// Runs steps (which load a library and call into it) so that the library,
// whatever it does, cannot outlast the run or pass for done: kTrialDone
// when steps gave true within milliseconds, printing no more than
// kTrialOutputBytes; 1 otherwise. Nothing the library started is left when
// this returns.
int runContained(const std::function<bool()>& steps, int milliseconds);
