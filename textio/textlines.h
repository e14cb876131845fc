// SPDX-License-Identifier: LGPL-2.1-or-later
// TextLines: cuts a stream of bytes into lines the way the editor's text
// area counts them: CR LF, a lone CR and a lone LF each end a line, and a
// line break at the very end adds no empty line.
//
// Bytes arrive in pieces of any size through feed(); each complete line is
// handed to the sink as a writable NUL-terminated text (a NUL inside the
// line therefore ends its text; the bytes behind it are not even kept).
// finish() delivers a last line without a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TextLines {
 public:
  using sink = void (*)(char* line, void* context);

  TextLines(sink deliver, void* context) : deliver_(deliver), context_(context) {}

  // Lines longer than this many bytes (line end not counted) stop the
  // splitter: such a line is not delivered and neither is anything after
  // it. Without a call there is no limit.
  void limit(size_t bytes) { limit_ = bytes; }

  // bytes is written to (line ends become NUL) but not kept. Returns false
  // once a line went over the limit; nothing more is delivered then.
  bool feed(char* bytes, size_t count);
  void finish();

  // Lines delivered so far.
  long long lines() const { return lines_; }
  // True while the sink has a line in hand whose text a NUL cut short.
  bool cut() const { return cut_; }
  bool overlong() const { return overlong_; }

 private:
  void emit(char* line, bool cut);

  sink deliver_;
  void* context_;
  std::vector<char> partial_;  // the start of a line cut by the end of a piece
  size_t partialBytes_ = 0;    // that line's bytes so far, the ones not kept included
  bool partialCut_ = false;    // a NUL came in that line: nothing more of it is kept
  bool afterCR_ = false;       // the last piece ended in CR: a leading LF belongs to it
  bool cut_ = false;
  bool overlong_ = false;
  size_t limit_ = SIZE_MAX;
  long long lines_ = 0;
};
