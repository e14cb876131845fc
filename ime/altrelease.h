// SPDX-License-Identifier: LGPL-2.1-or-later
// A key the engine took while Alt was down (Alt+2 choosing a candidate,
// say): the client saw the Alt press but not the key, and to it Alt pressed
// and released alone means "open the menu bar". So the releases of that key
// and of Alt that follow are kept from it too. Any other key, a focus change
// or a reset forgets them. Keys are keysyms (ime/keysyms.h) and, where the
// frontend gives one, the key's hardware code.
#pragma once

#include <cstdint>

class AltRelease {
 public:
  void taken(uint32_t keysym, uint32_t code) {
    keysym_ = keysym;
    code_ = code;
    altPending_ = true;
  }
  // At a key's release: whether the client is to miss it. A release of
  // any other key forgets what was taken.
  bool keepsFromClient(uint32_t keysym, uint32_t code);
  void forget() {
    keysym_ = 0;
    code_ = 0;
    altPending_ = false;
  }

 private:
  uint32_t keysym_ = 0;
  uint32_t code_ = 0;
  bool altPending_ = false;
};
