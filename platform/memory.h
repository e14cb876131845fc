// Giving freed memory back to the system, for a long-running process (the
// input method's daemon) that has just dropped large data.
#pragma once

// Returns the free memory of every heap arena to the system where the C
// library can (glibc); does nothing elsewhere.
void returnFreeMemory();
