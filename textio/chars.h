// SPDX-License-Identifier: LGPL-2.1-or-later
// chars: the growable NUL-terminated byte string.
//
// Holds Big5 text as bytes. The buffer is allocated only when something is
// stored, and grows to exactly the size asked for. When memory runs out the
// object keeps its old text and capacity.
#pragma once

#include <cstddef>

class chars {
 public:
  chars() = default;
  explicit chars(const char* text) { assign(text); }
  chars(chars&& other) noexcept;
  chars& operator=(chars&& other) noexcept;
  chars(const chars&) = delete;
  chars& operator=(const chars&) = delete;
  ~chars();

  // Copies text with its NUL; a null text changes nothing.
  void assign(const char* text);
  // Grows the buffer to exactly n bytes when n is larger than the capacity,
  // keeping the text. Returns false only when memory ran out.
  bool reserve(size_t n);
  // Appends text, growing to exactly (new length + 3) when needed; a null or
  // empty text changes nothing, and so does running out of memory.
  void append(const char* text);
  // Empties the text and keeps the buffer.
  void clear();

  // Null while nothing was ever stored. The text may be written in place.
  char* text() const { return text_; }
  bool isempty() const { return !text_ || !*text_; }
  size_t capacity() const { return capacity_; }

 private:
  char* text_ = nullptr;
  size_t capacity_ = 0;
  bool owns_ = false;
};
