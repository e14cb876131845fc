// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/keysyms.h"

namespace {

// The X keyboard's names for the keys the composer uses.
enum : uint32_t {
  kSpace = 0x0020,
  kBackSpace = 0xff08,
  kTab = 0xff09,
  kReturn = 0xff0d,
  kScrollLock = 0xff14,
  kEscape = 0xff1b,
  kHome = 0xff50,
  kLeft = 0xff51,
  kUp = 0xff52,
  kRight = 0xff53,
  kDown = 0xff54,
  kPageUp = 0xff55,
  kPageDown = 0xff56,
  kEnd = 0xff57,
  kModeSwitch = 0xff7e,
  kNumLock = 0xff7f,
  kKeypadSpace = 0xff80,
  kKeypadTab = 0xff89,
  kKeypadEnter = 0xff8d,
  // A keypad key sends one of these or a digit from kKeypad0 on, depending on Num Lock, so the
  // same physical key can arrive as either.
  kKeypadHome = 0xff95,
  kKeypadLeft = 0xff96,
  kKeypadUp = 0xff97,
  kKeypadRight = 0xff98,
  kKeypadDown = 0xff99,
  kKeypadPageUp = 0xff9a,
  kKeypadPageDown = 0xff9b,
  kKeypadEnd = 0xff9c,
  kKeypadDelete = 0xff9f,
  kKeypad0 = 0xffb0,
  kKeypad9 = 0xffb9,
  kShiftLeft = 0xffe1,
  kShiftRight = 0xffe2,
  kHyperRight = 0xffee,  // the modifiers run from Shift_L to here
  kDelete = 0xffff,
  kIsoLock = 0xfe01,  // the ISO group and level keys run from here
  kIsoLevel5Lock = 0xfe13,
};

}  // namespace

ComposerKey composerKeyOf(uint32_t keysym, unsigned held) {
  using K = Composer::Key;
  // Keysyms in this range equal their ASCII codes, so "A" (0x41) goes on as byte 65. Space, 0x20,
  // is left out and gets its own key in the switch below.
  if (keysym >= 0x21 && keysym <= 0x7E) return {K::Byte, static_cast<int>(keysym), held};
  // The value is the ASCII digit, not the number: 0xffb7 is 7 past kKeypad0 and gives '7', 55. The
  // separate key kind lets the composer tell it from the same digit on the main row.
  if (keysym >= kKeypad0 && keysym <= kKeypad9)
    return {K::KeypadDigit, static_cast<int>('0' + (keysym - kKeypad0)), held};
  // Tested before the switch, whose default would turn a Shift or Caps Lock press into Other.
  // Delete, 0xffff, lies above kHyperRight and so still reaches its case.
  if (isModifierKey(keysym)) return {K::Modifier, 0, held};
  switch (keysym) {
    case kSpace:
    case kKeypadSpace: return {K::Space, 0, held};
    case kReturn:
    case kKeypadEnter: return {K::Enter, 0, held};
    case kEscape: return {K::Escape, 0, held};
    case kBackSpace: return {K::Backspace, 0, held};
    case kDelete:
    case kKeypadDelete: return {K::Delete, 0, held};
    case kTab:
    case kKeypadTab: return {K::Tab, 0, held};
    case kLeft:
    case kKeypadLeft: return {K::Left, 0, held};
    case kRight:
    case kKeypadRight: return {K::Right, 0, held};
    case kHome:
    case kKeypadHome: return {K::Home, 0, held};
    case kEnd:
    case kKeypadEnd: return {K::End, 0, held};
    case kUp:
    case kKeypadUp: return {K::Prev, 0, held};
    case kDown:
    case kKeypadDown: return {K::Next, 0, held};
    case kPageUp:
    case kKeypadPageUp: return {K::PrevPage, 0, held};
    case kPageDown:
    case kKeypadPageDown: return {K::NextPage, 0, held};
    default: return {K::Other, 0, held};
  }
}

bool isModifierKey(uint32_t keysym) {
  // Control, Caps Lock, Alt and Super fall inside the first range, the level 3 shift (0xfe03)
  // inside the second. The last three keysyms lie outside both ranges and have to be named.
  return (keysym >= kShiftLeft && keysym <= kHyperRight) ||
         (keysym >= kIsoLock && keysym <= kIsoLevel5Lock) || keysym == kModeSwitch ||
         keysym == kNumLock || keysym == kScrollLock;
}

int shiftSideOf(uint32_t keysym) {
  return keysym == kShiftLeft ? 1 : keysym == kShiftRight ? 2 : 0;
}
