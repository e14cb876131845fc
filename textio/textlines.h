// textlines: cuts a stream of bytes into lines the way the editor's text
// area counts them: CR LF, a lone CR and a lone LF each end a line, and a
// line break at the very end adds no empty line.
//
// Bytes arrive in pieces of any size through feed(); each complete line is
// handed to the sink as a writable NUL-terminated text (a NUL inside the
// line therefore ends its text). finish() delivers a last line without a
// line end.
#pragma once

#include <cstddef>
#include <vector>

class textlines {
 public:
  using sink = void (*)(char* line, void* context);

  textlines(sink deliver, void* context) : deliver_(deliver), context_(context) {}

  // bytes is written to (line ends become NUL) but not kept.
  void feed(char* bytes, size_t count);
  void finish();

  // Lines delivered so far.
  long lines() const { return lines_; }

 private:
  void emit(char* line);

  sink deliver_;
  void* context_;
  std::vector<char> partial_;  // the start of a line cut by the end of a piece
  bool afterCR_ = false;       // the last piece ended in CR: a leading LF belongs to it
  long lines_ = 0;
};
