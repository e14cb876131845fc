// SPDX-License-Identifier: LGPL-2.1-or-later
// qsio: a byte stream on a file handle of the _lopen family.
//
// Paths are Windows-shaped (see platform/paths.h). Handle 0 means no file.
#pragma once

#include "platform/files.h"

class qsio {
 public:
  qsio() = default;
  qsio(const qsio&) = delete;
  qsio& operator=(const qsio&) = delete;
  ~qsio();

  // Close any file held, then open path with the _lopen mode. Returns the
  // handle, 0 when the path is null or empty or the system refuses.
  int open(const char* path, int mode);
  // As open, but creates the file or empties an existing one.
  int create(const char* path, int attributes);
  // Always 1. A handle taken with attach is let go, not closed.
  int close();
  // Writes to a handle that somebody else opened and will close.
  void attach(int handle);
  // The handle: nonzero while a file is open.
  int isopen() const { return handle_; }

  // The path is prefix followed by name, no separator inserted; a null
  // prefix counts as empty. Read-only open; returns the handle or 0.
  int openread(const char* name, const char* prefix);
  // Create-or-empty for writing; returns the handle or 0.
  int openwrite(const char* name, const char* prefix);
  // openread then close: nonzero when the file could be opened.
  int exists(const char* name, const char* prefix);

  // Returns 0 without a file, the bytes written, or -1 when the system refuses.
  int write(const void* bytes, int count);
  // write() of the text without its NUL; a text longer than an int counts
  // is written whole, and the count stops at the largest int.
  int writetext(const char* text);

 protected:
  HFILE handle_ = 0;
  int open_ = 0;
};
