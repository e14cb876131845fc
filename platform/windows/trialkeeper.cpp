// SPDX-License-Identifier: LGPL-2.1-or-later
// The helper's run on Windows: the steps in the helper itself. The caller
// runs the helper in a job, which kills whatever it starts, and with its
// streams on nothing, and kills it at the limit.
#include "platform/librarytrial.h"
#include "platform/trialhelper.h"

int runContained(const std::function<bool()>& steps, int) { return steps() ? kTrialDone : 1; }
