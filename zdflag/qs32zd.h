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

#ifdef __cplusplus
}
#endif

#endif
