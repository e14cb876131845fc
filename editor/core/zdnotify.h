// SPDX-License-Identifier: LGPL-2.1-or-later
// The dictionary-changed flag library, bound at run time: the editor runs
// without it, and every build raises its flag when it is there.
#pragma once

#include "platform/library.h"
#include "zdflag/qs32zd.h"

// Ordinal 2 of qs32zd.dll, _setZDchanged@4: stores a 32-bit value.
using SetZDchanged = SetZDchangedProc;

extern HMODULE hZdLib;
extern SetZDchanged pSetZDchanged;

// Loads systemDir\qs32zd.dll, else the bare name by the library search, and
// binds ordinal 2; each file only after a trial in a process of its own
// (platform/librarytrial.h), both trials within one trial's limit. Says
// nothing whether or not it is found.
void bindZdLibrary(const char* systemDir);
// When ordinal 2 is bound, calls it with 1: the same library's, in the
// trial's helper process, so that a call that crashes or hangs costs the
// build's notice and never the editor with its unsaved text.
void notifyZdChanged();
// Unloads the library when one was loaded; no notification follows.
void releaseZdLibrary();
