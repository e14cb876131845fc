// SPDX-License-Identifier: LGPL-2.1-or-later
// For a long-running process (the input method's daemon) with work on
// threads of its own: giving freed memory back to the system, and keeping
// that work out of the way of the thread users wait on.
#pragma once

// Returns the free memory of every heap arena to the system where the C
// library can (glibc); does nothing elsewhere.
void returnFreeMemory();

// Lowers the calling thread's scheduling priority, for work that must never
// take the processor from the thread users wait on. Does nothing where the
// system cannot.
void lowerThreadPriority();
