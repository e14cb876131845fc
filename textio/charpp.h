// SPDX-License-Identifier: LGPL-2.1-or-later
// charpp: a growable list of pointers into text, and the column splitter.
//
// The list owns its array, never the texts: after split() its pointers lead
// into the line that was split, which the caller keeps alive.
#pragma once

#include <cstddef>

// The first two columns of a line as charpp::split(line, 3, ' ') cuts
// them, in place and in one pass, without a list: for the line step, which
// needs no more. CR and LF separate as blanks do.
struct TwoColumns {
  char* first = nullptr;
  char* second = nullptr;
  size_t firstLength = 0;
  size_t secondLength = 0;
};
// Returns the columns found, at most 2 (split's count, the third column
// not counted); out holds those. Each one found ends in a NUL.
int splitTwoColumns(char* line, TwoColumns* out);

class charpp {
 public:
  charpp() = default;
  charpp(const charpp&) = delete;
  charpp& operator=(const charpp&) = delete;
  ~charpp();

  void clear() { count_ = 0; }
  // Appends a pointer; null is ignored. Returns false only when the array
  // could not grow, and then nothing was stored.
  bool push(const char* text);
  // The caller keeps i below count().
  char* at(int i) const { return items_[i]; }
  int count() const { return count_; }
  int capacity() const { return capacity_; }

  // Cuts line in place into at most maxcols columns separated by blanks
  // (space, tab), after turning every CR and LF into replacement. The last
  // column allowed runs to the end of the line. Returns the number of
  // columns; 0 for a line without a non-blank byte, and then the list keeps
  // what it held.
  int split(char* line, int maxcols, char replacement);

 private:
  char** items_ = nullptr;
  int capacity_ = 0;
  bool owns_ = false;
  int count_ = 0;
};
