#include "textio/textlines.h"

#include <cstring>

void TextLines::emit(char* line, bool cut) {
  ++lines_;
  cut_ = cut;
  deliver_(line, context_);
  cut_ = false;
}

bool TextLines::feed(char* bytes, size_t count) {
  if (overlong_) return false;
  char* p = bytes;
  char* const end = bytes + count;
  if (afterCR_ && p < end) {
    afterCR_ = false;
    if (*p == '\n') ++p;
  }
  char* start = p;
  for (; p < end; ++p) {
    const char c = *p;
    if (c != '\r' && c != '\n') continue;
    const size_t length = static_cast<size_t>(p - start);
    if (length > limit_ - partialBytes_) {
      overlong_ = true;
      return false;
    }
    *p = '\0';
    if (partialBytes_ == 0) {
      emit(start, std::memchr(start, '\0', length) != nullptr);
    } else {
      bool cut = partialCut_;
      if (!cut) {
        const char* nul = static_cast<const char*>(std::memchr(start, '\0', length));
        cut = nul != nullptr;
        partial_.insert(partial_.end(), static_cast<const char*>(start), cut ? nul : p);
      }
      partial_.push_back('\0');
      emit(partial_.data(), cut);
      partial_.clear();
      partialBytes_ = 0;
      partialCut_ = false;
    }
    if (c == '\r') {
      if (p + 1 == end) {
        afterCR_ = true;
      } else if (p[1] == '\n') {
        ++p;
      }
    }
    start = p + 1;
  }
  if (start < end) {
    const size_t length = static_cast<size_t>(end - start);
    if (length > limit_ - partialBytes_) {
      overlong_ = true;  // known now, without waiting for a line end that may never come
      return false;
    }
    partialBytes_ += length;
    if (!partialCut_) {
      const char* nul = static_cast<const char*>(std::memchr(start, '\0', length));
      partialCut_ = nul != nullptr;
      partial_.insert(partial_.end(), static_cast<const char*>(start), nul ? nul : end);
    }
  }
  return true;
}

void TextLines::finish() {
  afterCR_ = false;
  if (overlong_ || partialBytes_ == 0) return;
  partial_.push_back('\0');
  emit(partial_.data(), partialCut_);
  partial_.clear();
  partialBytes_ = 0;
  partialCut_ = false;
}
