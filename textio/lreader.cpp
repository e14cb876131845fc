#include "textio/lreader.h"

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
  if (!buffer_) {
    close();
    return 0;
  }
  buffer_[0] = '\0';
  return openread(name, prefix);
}

int lreader::fill() {
  const int wanted = capacity_ - held_;
  if (wanted <= 0 || !handle_) {
    eof_ = 1;
    return 0;
  }
  int got = _lread(handle_, buffer_ + held_, static_cast<unsigned>(wanted));
  if (got == HFILE_ERROR) got = 0;
  if (got < wanted) eof_ = 1;
  held_ += got;
  buffer_[held_] = '\0';
  return got;
}

void lreader::shift(int position) {
  std::memmove(buffer_, buffer_ + position, static_cast<size_t>(held_ - position) + 1);
  held_ -= position;
}

void lreader::take(chars& line, int& length, bool& cut, const char* bytes, int n) {
  if (cut || n <= 0) return;
  if (const void* nul = std::memchr(bytes, '\0', static_cast<size_t>(n))) {
    n = static_cast<int>(static_cast<const char*>(nul) - bytes);
    cut = true;
    if (n == 0) return;
  }
  // Grow by doubling: a long line arrives in many small pieces.
  const int needed = length + n + 3;
  if (needed > line.capacity()) {
    const int doubled = line.capacity() * 2;
    if (!line.reserve(needed > doubled ? needed : doubled) && !line.reserve(needed)) {
      cut = true;  // out of memory: the line keeps what it has
      return;
    }
  }
  std::memcpy(line.text() + length, bytes, static_cast<size_t>(n));
  length += n;
  line.text()[length] = '\0';
}

int lreader::readline(chars& line) {
  int length = line.text() ? static_cast<int>(std::strlen(line.text())) : 0;
  bool cut = false;
  bool consumed = false;
  if (held_ == 0) fill();
  for (;;) {
    if (held_ > 0) consumed = true;
    const char* cr = static_cast<const char*>(std::memchr(buffer_, '\r', static_cast<size_t>(held_)));
    const int at = cr ? static_cast<int>(cr - buffer_) : held_;
    if (cr && at + 1 < held_) {
      take(line, length, cut, buffer_, at);
      shift(buffer_[at + 1] == '\n' ? at + 2 : at + 1);
      break;
    }
    take(line, length, cut, buffer_, at);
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
  return line.text() ? static_cast<int>(std::strlen(line.text())) : 0;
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
