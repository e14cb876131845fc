// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/qsio.h"

#include <climits>
#include <cstring>

#include "textio/chars.h"

namespace {

// Joins without adding a separator, so prefix must end in its own. Null or empty parts add
// nothing; if both are, open() gets an empty path and returns 0.
chars joinPath(const char* name, const char* prefix) {
  chars path("");
  path.append(prefix);
  path.append(name);
  return path;
}

}  // namespace

qsio::~qsio() {
  // open_ is 1 for a handle opened here and 2 for an attached one, which is left open for whoever
  // attached it.
  if (open_ == 1) close();
}

int qsio::open(const char* path, int mode) {
  // The old file is closed before path is checked, so a refused path still ends it.
  close();
  if (!path || !*path) return 0;
  const HFILE h = _lopen(path, mode);
  // Zero stands for no handle throughout the class, so the error value is mapped to it.
  handle_ = (h == HFILE_ERROR) ? 0 : h;
  if (handle_) open_ = 1;
  return handle_;
}

int qsio::create(const char* path, int attributes) {
  close();
  if (!path || !*path) return 0;
  const HFILE h = _lcreat(path, attributes);
  handle_ = (h == HFILE_ERROR) ? 0 : h;
  if (handle_) open_ = 1;
  return handle_;
}

int qsio::close() {
  if (open_ == 0) return 1;
  if (open_ == 1 && handle_) _lclose(handle_);
  open_ = 0;
  handle_ = 0;
  return 1;
}

void qsio::attach(int handle) {
  close();
  handle_ = handle;
  open_ = handle ? 2 : 0;
}

int qsio::openread(const char* name, const char* prefix) {
  return open(joinPath(name, prefix).text(), OF_READ);
}

int qsio::openwrite(const char* name, const char* prefix) {
  return create(joinPath(name, prefix).text(), 0);
}

int qsio::exists(const char* name, const char* prefix) {
  const int handle = openread(name, prefix);
  // The result is already closed: use it only as zero or nonzero.
  close();
  return handle;
}

int qsio::write(const void* bytes, int count) {
  if (!handle_) return 0;
  if (count <= 0) return 0;
  const int written = _lwrite(handle_, bytes, static_cast<unsigned>(count));
  return written == HFILE_ERROR ? -1 : written;
}

int qsio::writetext(const char* text) {
  // A text longer than an int can count goes in pieces; the count then
  // stops at the largest int.
  size_t left = std::strlen(text);
  long long total = 0;
  do {
    const int piece = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    const int written = write(text, piece);
    if (written < 0) return -1;
    total += written;
    // A short write ends the loop, and the caller sees a count below the text's length.
    if (written < piece) break;
    text += piece;
    left -= static_cast<size_t>(piece);
  } while (left > 0);
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}
