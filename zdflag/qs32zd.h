// SPDX-License-Identifier: LGPL-2.1-or-later
/* The dictionary-changed flag of the 青松 input method, for native clients
 * on Linux (an input method engine). Every process of the user that has
 * qs32zd.dll loaded sees the same flag; the table editor sets it to 1 after
 * each dictionary build, and the reader sets it back when it has reloaded.
 * Single indivisible 32-bit loads and stores; no lock. */
#ifndef QISONG_QS32ZD_H
#define QISONG_QS32ZD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The flag's current value; 0 after the first load by any process. */
int32_t isZDchanged(void);
/* Stores value as the flag and returns it. */
int32_t setZDchanged(int32_t value);

/* The two exports as a client binds them at run time, by ordinal: 1 reads
 * the flag, 2 stores it. On 32-bit Windows they take the system's standard
 * calling convention (the callee removes the argument). */
#ifdef _WIN32
#define QS32ZD_CALL __stdcall
#else
#define QS32ZD_CALL
#endif
typedef int32_t(QS32ZD_CALL* IsZDchangedProc)(void);
typedef int32_t(QS32ZD_CALL* SetZDchangedProc)(int32_t);

#ifdef __cplusplus
}
#endif

#endif
