// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/lreader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

lreader::~lreader() { std::free(buffer_); }

int lreader::resize(int n) {
  std::free(buffer_);
  buffer_ = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  held_ = 0;
  if (!buffer_) {
    capacity_ = 0;
    return 1;
  }
  capacity_ = n;
  buffer_[0] = '\0';
  buffer_[n] = '\0';
  return 1;
}

int lreader::open(const char* name, const char* prefix) {
  eof_ = 0;
  held_ = 0;
  lineno_ = 0;
  cut_ = false;
  overbudget_ = false;
  if (!buffer_) {
    close();
    return 0;
  }
  buffer_[0] = '\0';
  return openread(name, prefix);
}

int lreader::fill() {
  int wanted = capacity_ - held_;
  if (wanted <= 0 || !handle_) {
    eof_ = 1;
    return 0;
  }
  if (budget_ && *budget_ < static_cast<unsigned long long>(wanted)) {
    if (*budget_ == 0) {
      // Used up: one byte more tells a file that goes on from one that ends.
      const int probe = _lread(handle_, buffer_ + held_, 1);
      buffer_[held_] = '\0';
      overbudget_ = probe > 0;
      eof_ = 1;
      return 0;
    }
    wanted = static_cast<int>(*budget_);
  }
  int got = _lread(handle_, buffer_ + held_, static_cast<unsigned>(wanted));
  if (got == HFILE_ERROR) got = 0;
  if (budget_) *budget_ -= static_cast<unsigned long long>(got);
  if (got < wanted) eof_ = 1;
  held_ += got;
  buffer_[held_] = '\0';
  return got;
}

void lreader::shift(int position) {
  std::memmove(buffer_, buffer_ + position, static_cast<size_t>(held_ - position) + 1);
  held_ -= position;
}

void lreader::take(chars& line, size_t& length, const char* bytes, size_t n) {
  if (cut_ || n == 0) return;
  if (const void* nul = std::memchr(bytes, '\0', n)) {
    n = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    cut_ = true;
    if (n == 0) return;
  }
  // Grow by doubling: a long line arrives in many small pieces.
  if (n + 3 > SIZE_MAX - length) {
    cut_ = true;  // no size can hold it: the line keeps what it has
    return;
  }
  const size_t needed = length + n + 3;
  if (needed > line.capacity()) {
    const size_t capacity = line.capacity();
    const size_t doubled = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
    if (!line.reserve(needed > doubled ? needed : doubled) && !line.reserve(needed)) {
      cut_ = true;  // out of memory: the line keeps what it has
      return;
    }
  }
  std::memcpy(line.text() + length, bytes, n);
  length += n;
  line.text()[length] = '\0';
}

size_t lreader::readline(chars& line) {
  size_t length = line.text() ? std::strlen(line.text()) : 0;
  cut_ = false;
  bool consumed = false;
  if (held_ == 0) fill();
  for (;;) {
    if (held_ > 0) consumed = true;
    const char* cr =
        static_cast<const char*>(std::memchr(buffer_, '\r', static_cast<size_t>(held_)));
    const int at = cr ? static_cast<int>(cr - buffer_) : held_;
    if (cr && at + 1 < held_) {
      take(line, length, buffer_, static_cast<size_t>(at));
      shift(buffer_[at + 1] == '\n' ? at + 2 : at + 1);
      break;
    }
    take(line, length, buffer_, static_cast<size_t>(at));
    if (cr) {
      shift(at);  // hold the CR alone: an LF in the next fill belongs to it
    } else {
      held_ = 0;
      buffer_[0] = '\0';
    }
    if (eof_ == 1) {
      held_ = 0;  // a CR still held is the file's last byte and ends the line
      buffer_[0] = '\0';
      break;
    }
    fill();
  }
  if (consumed) ++lineno_;
  return line.text() ? std::strlen(line.text()) : 0;
}

int lreader::nextline(chars& line) {
  for (;;) {
    line.clear();
    readline(line);
    const char* text = line.text();
    if (text && *text && !(text[0] == '/' && text[1] == '/')) return 1;
    if (ateof()) return 0;
  }
}
