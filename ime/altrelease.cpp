// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/altrelease.h"

namespace {

bool isAltKey(uint32_t keysym) {
  // Meta_L, Meta_R, Alt_L, Alt_R.
  return keysym >= 0xffe7 && keysym <= 0xffea;
}

}  // namespace

bool AltRelease::keepsFromClient(uint32_t keysym, uint32_t code) {
  // By the key's code when both have one: the key may be released after
  // Alt or Shift, under another symbol.
  if (keysym_ && (code && code_ ? code == code_ : keysym == keysym_)) {
    keysym_ = 0;
    code_ = 0;
    return true;
  }
  if (altPending_ && isAltKey(keysym)) {
    altPending_ = false;
    return true;
  }
  forget();
  return false;
}
