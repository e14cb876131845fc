// SPDX-License-Identifier: LGPL-2.1-or-later
// The keys as the X keyboard names them (keysyms). fcitx5 and IBus both
// hand them on unchanged, so the two front-ends share one reading of them.
#pragma once

#include <cstdint>

#include "ime/composer.h"

struct ComposerKey {
  Composer::Key key;
  int value = 0;
  unsigned modifiers = 0;
};

// The key keysym, with the modifiers held (Composer::kShift, kControl, kAlt,
// kSuper), as the composer takes it: printable ASCII as bytes, the keypad's
// digits as such, the keys the composer uses by name, the modifier and lock keys
// as Modifier, every other key as Other.
// Only the mapping; what a key does is the composer's.
ComposerKey composerKeyOf(uint32_t keysym, unsigned held);

// Whether keysym is a modifier or lock key (Shift, Control, Caps Lock, Num
// Lock, the ISO level keys ...), which alone types nothing.
bool isModifierKey(uint32_t keysym);

// 1 for the left Shift, 2 for the right one, 0 for another key.
int shiftSideOf(uint32_t keysym);
