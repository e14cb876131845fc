// SPDX-License-Identifier: LGPL-2.1-or-later
// lreader: a qsio with a small read buffer that hands out text lines.
//
// CR alone and CR LF end a line; an LF without a CR before it is an ordinary
// byte. A line has no length limit. A NUL byte ends the text of its line: the
// rest of that line up to its line end is dropped, and reading goes on.
#pragma once

#include <cstddef>

#include "textio/chars.h"
#include "textio/qsio.h"

class lreader : public qsio {
 public:
  static constexpr int kCapacity = 136;

  lreader() { resize(kCapacity); }
  lreader(const lreader&) = delete;
  lreader& operator=(const lreader&) = delete;
  ~lreader();

  // New empty buffer of n bytes; on exhausted memory capacity 0 and no
  // buffer, and open() then refuses. Always 1.
  int resize(int n);
  // Clears the end-of-file flag and opens prefix+name read-only. Returns the
  // handle, 0 when it cannot be opened.
  int open(const char* name, const char* prefix);
  // Reads bytes behind the held text. Returns the number read; a failed read
  // counts as the end of the file.
  int fill();
  // Moves the held text from position to the start of the buffer.
  void shift(int position);
  // Appends the next line, without its line end, to line. Returns the
  // length of line's text afterwards.
  size_t readline(chars& line);
  // Clears line and delivers the next line that is neither empty nor begins
  // with "//". Returns 1 when a line was delivered, 0 at the end of the file.
  int nextline(chars& line);
  // 1 once the end of the file was met and nothing is held.
  int ateof() const { return eof_ == 1 && held_ == 0; }

  // Physical lines taken from the file so far, counting every line end and a
  // last line without one.
  long long lineno() const { return lineno_; }
  int capacity() const { return capacity_; }
  // The last line read lost bytes: a NUL ended its text, or memory ran out.
  bool cut() const { return cut_; }

  // Shares a count of bytes that readers may still take from their files
  // (null: no limit). Each fill takes from it; once it is used up, the reader
  // ends as at the end of its file and overbudget() tells that bytes were
  // left unread. The line being read then is incomplete.
  void budget(unsigned long long* left) { budget_ = left; }
  bool overbudget() const { return overbudget_; }

 private:
  // Adds n held bytes to line at length, unless the line was already cut.
  void take(chars& line, size_t& length, const char* bytes, size_t n);

  int capacity_ = 0;
  int eof_ = 0;
  char* buffer_ = nullptr;
  int held_ = 0;  // bytes held; the buffer may hold NUL bytes from the file
  long long lineno_ = 0;
  bool cut_ = false;
  unsigned long long* budget_ = nullptr;
  bool overbudget_ = false;
};
