// SPDX-License-Identifier: LGPL-2.1-or-later
// The three collation orders of dictionary keys.
//
// Each comparison walks both keys byte by byte, bytes counting as signed
// 8-bit values, and returns 0 or A's deciding byte minus B's (-255..255).
// Only the sign matters to callers. The operands are not interchangeable:
// a "-" in B is always passed over, a "-" in A only together with one in B.
#pragma once

// The order code: '1' qs order, '2' py order, '3' code order; any other value
// means '1'.
using OrderCode = char;

// qs order: tone digits ignored, "ch" equals "c", a leading "h" decides first.
int keycmp_qs(const char* a, const char* b);
// py order: tone digits ignored.
int keycmp_py(const char* a, const char* b);
// Code order: plain signed bytes.
int keycmp_code(const char* a, const char* b);

// The comparison that an order code selects.
using KeyCompare = int (*)(const char*, const char*);
KeyCompare keycmpFor(OrderCode order);
