// The dictionary-changed flag library, bound at run time: the editor runs
// without it, and every build raises its flag when it is there.
#pragma once

#include "platform/library.h"

// Ordinal 2 of qs32zd.dll, _setZDchanged@4: stores a 32-bit value. On
// Windows it has the system's standard calling convention (the callee
// removes the argument).
#ifdef _WIN32
using SetZDchanged = int(__stdcall*)(int);
#else
using SetZDchanged = int (*)(int);
#endif

extern HMODULE hZdLib;
extern SetZDchanged pSetZDchanged;

// Loads systemDir\qs32zd.dll, else the bare name by the library search, and
// binds ordinal 2. Says nothing whether or not it is found.
void bindZdLibrary(const char* systemDir);
// pSetZDchanged(1) when it is bound.
void notifyZdChanged();
// Unloads the library when one was loaded; no notification follows.
void releaseZdLibrary();
