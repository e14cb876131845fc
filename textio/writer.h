// SPDX-License-Identifier: LGPL-2.1-or-later
// writer: a qsio with text output. Lines end in CR LF.
#pragma once

#include "textio/qsio.h"

class writer : public qsio {
 public:
  int writechar(char c) { return write(&c, 1); }
  int writeeol() { return write("\r\n", 2); }
  // The text, then CR LF. Returns both counts added, or -1 when the system
  // refused either; remembers the first.
  int writeline(const char* text);
  // Bytes written for the text part of the last writeline.
  int lastcount() const { return lastcount_; }

 private:
  int lastcount_ = 0;
};
