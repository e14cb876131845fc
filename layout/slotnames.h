// SPDX-License-Identifier: LGPL-2.1-or-later
// The thirty slots and the names that follow from a slot number.
//
// Slots 1-10 are the qs order, 11-20 the py order, 21-30 the code (ib)
// order; within a row the digits run 1..9 and then 0. All files lie in the
// install directory (layout/layout.h). Numbers outside 1..30 (only a
// hand-edited settings file can give one) fall back to the qs rules and the
// digit at (number modulo 10), counted 0 to 9; they never fail.
#pragma once

#include "layout/layout.h"
#include "textio/chars.h"

constexpr int kSlotCount = 30;

// The data file, e.g. "C:\qisong\lkt-qs1.txt" for slot 1 on drive C.
chars ifn4slot(int slot, char drive);
// The dictionary file, e.g. "C:\qisong\lkt-qs1.zd".
chars ofn4slot(int slot, char drive);
// The header id: "dqs", "dpy" or "dib".
chars id4slot(int slot);
// The order code: '1', '2' or '3'.
char order4slot(int slot);
// The settings file "D:\qisong\lktv4.ini".
chars ini4drive(char drive);
