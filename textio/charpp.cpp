// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/charpp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "textio/growth.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Turns CR and LF into replacement; with NUL as replacement they are taken
// out and the text closes up.
void replaceLineEnds(char* line, char replacement) {
  line += std::strcspn(line, "\r\n");  // most lines have none
  char* out = line;
  for (char* p = line; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      if (replacement) *out++ = replacement;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
}

}  // namespace

charpp::~charpp() {
  if (owns_) std::free(items_);
}

bool charpp::push(const char* text) {
  if (!text) return true;
  if (count_ == capacity_) {
    const int grown = nextCapacity(capacity_);
    // Full at the largest count, or a size that does not fit the address space.
    if (grown <= capacity_ || static_cast<size_t>(grown) > SIZE_MAX / sizeof(char*)) return false;
    void* array =
        std::realloc(owns_ ? items_ : nullptr, sizeof(char*) * static_cast<size_t>(grown));
    if (!array) return false;
    items_ = static_cast<char**>(array);
    capacity_ = grown;
    owns_ = true;
  }
  items_[count_++] = const_cast<char*>(text);
  return true;
}

int charpp::split(char* line, int maxcols, char replacement) {
  replaceLineEnds(line, replacement);
  char* p = line;
  while (isBlank(*p)) ++p;
  if (!*p) return 0;
  clear();
  for (;;) {
    if (!push(p)) return count_;
    while (*p && !isBlank(*p)) ++p;
    if (!*p || count_ >= maxcols) return count_;
    *p++ = '\0';
    while (isBlank(*p)) ++p;
    if (!*p) return count_;
  }
}

namespace {

bool separates(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int splitTwoColumns(char* line, TwoColumns* out) {
  char* p = line;
  while (separates(*p)) ++p;
  if (!*p) return 0;
  out->first = p;
  while (*p && !separates(*p)) ++p;
  out->firstLength = static_cast<size_t>(p - out->first);
  if (!*p) return 1;
  *p++ = '\0';
  while (separates(*p)) ++p;
  if (!*p) return 1;
  out->second = p;
  while (*p && !separates(*p)) ++p;
  out->secondLength = static_cast<size_t>(p - out->second);
  *p = '\0';
  return 2;
}
