// SPDX-License-Identifier: LGPL-2.1-or-later
// The growth rule shared by the system's growable arrays.
#pragma once

// 16 below 16, double up to 512, then times 1.1 truncated:
// 16, 32, ..., 512, 1024, 1126, 1238, 1361, ...
constexpr int nextCapacity(int capacity) {
  if (capacity < 16) return 16;
  if (capacity <= 512) return capacity * 2;
  if (capacity > 1952257861) return 2147483647;  // 1.1 times more would not fit
  return static_cast<int>(capacity * 1.1);
}
