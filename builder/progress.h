// SPDX-License-Identifier: LGPL-2.1-or-later
// The one call from the builder into the editor: a step of its progress bar
// for each line of an included file that reaches the line step.
#pragma once

// Does nothing until a hook is installed.
void StepProgress();

// Installs the hook (null removes it).
using StepProgressHook = void (*)();
void SetStepProgress(StepProgressHook hook);
