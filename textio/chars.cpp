// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/chars.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// Keeps one heap buffer that assign() and append() grow through reserve(), the single place that
// allocates and sets owns_. A move hands over pointer, capacity and ownership together and leaves
// the source empty, so the buffer is freed once.
chars::chars(chars&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      owns_(std::exchange(other.owns_, false)) {}

chars& chars::operator=(chars&& other) noexcept {
  if (this != &other) {
    if (owns_) std::free(text_);
    text_ = std::exchange(other.text_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    owns_ = std::exchange(other.owns_, false);
  }
  return *this;
}

chars::~chars() {
  if (owns_) std::free(text_);
}

bool chars::reserve(size_t n) {
  if (n <= capacity_) return true;
  const bool fresh = !text_;
  char* grown = static_cast<char*>(std::realloc(owns_ ? text_ : nullptr, n));
  if (!grown) return false;
  // realloc leaves new bytes unset; this NUL lets append() measure a buffer that was only
  // reserved.
  if (fresh) grown[0] = '\0';
  text_ = grown;
  capacity_ = n;
  owns_ = true;
  return true;
}

void chars::assign(const char* text) {
  if (!text) return;
  const size_t length = std::strlen(text);
  if (!reserve(length + 1)) return;
  // A text that lies inside this buffer already fits, so reserve() has not moved it, and memmove
  // allows the overlap.
  std::memmove(text_, text, length + 1);
}

void chars::append(const char* text) {
  if (!text || !*text) return;
  const size_t length = std::strlen(text);
  const size_t current = text_ ? std::strlen(text_) : 0;
  if (length > SIZE_MAX - 3 - current) return;  // the sum would wrap
  if (!reserve(length + 3 + current)) return;
  std::memmove(text_ + current, text, length + 1);
}

void chars::clear() {
  if (owns_) {
    text_[0] = '\0';
  } else {
    text_ = nullptr;
    capacity_ = 0;
  }
}
