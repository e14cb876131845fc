// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/keysyms.h"

namespace {

// The X keyboard's names for the keys the composer uses.
enum : uint32_t {
  kSpace = 0x0020,
  kBackSpace = 0xff08,
  kReturn = 0xff0d,
  kEscape = 0xff1b,
  kLeft = 0xff51,
  kUp = 0xff52,
  kRight = 0xff53,
  kDown = 0xff54,
  kPageUp = 0xff55,
  kPageDown = 0xff56,
  kKeypadSpace = 0xff80,
  kKeypadEnter = 0xff8d,
  kKeypadLeft = 0xff96,
  kKeypadUp = 0xff97,
  kKeypadRight = 0xff98,
  kKeypadDown = 0xff99,
  kKeypadPageUp = 0xff9a,
  kKeypadPageDown = 0xff9b,
  kKeypad0 = 0xffb0,
  kKeypad9 = 0xffb9,
  kShiftLeft = 0xffe1,
  kShiftRight = 0xffe2,
};

}  // namespace

ComposerKey composerKeyOf(uint32_t keysym, unsigned held) {
  using K = Composer::Key;
  if (keysym >= 0x21 && keysym <= 0x7E) return {K::Byte, static_cast<int>(keysym), held};
  if (keysym >= kKeypad0 && keysym <= kKeypad9)
    return {K::Byte, static_cast<int>('0' + (keysym - kKeypad0)), held};
  switch (keysym) {
    case kSpace:
    case kKeypadSpace: return {K::Space, 0, held};
    case kReturn:
    case kKeypadEnter: return {K::Enter, 0, held};
    case kEscape: return {K::Escape, 0, held};
    case kBackSpace: return {K::Backspace, 0, held};
    case kLeft:
    case kUp:
    case kKeypadLeft:
    case kKeypadUp: return {K::Prev, 0, held};
    case kRight:
    case kDown:
    case kKeypadRight:
    case kKeypadDown: return {K::Next, 0, held};
    case kPageUp:
    case kKeypadPageUp: return {K::PrevPage, 0, held};
    case kPageDown:
    case kKeypadPageDown: return {K::NextPage, 0, held};
    default: return {K::Other, 0, held};
  }
}

int shiftSideOf(uint32_t keysym) {
  return keysym == kShiftLeft ? 1 : keysym == kShiftRight ? 2 : 0;
}
