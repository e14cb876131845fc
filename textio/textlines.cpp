#include "textio/textlines.h"

void textlines::emit(char* line) {
  ++lines_;
  deliver_(line, context_);
}

void textlines::feed(char* bytes, size_t count) {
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
    *p = '\0';
    if (partial_.empty()) {
      emit(start);
    } else {
      partial_.insert(partial_.end(), start, p + 1);
      emit(partial_.data());
      partial_.clear();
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
  if (start < end) partial_.insert(partial_.end(), start, end);
}

void textlines::finish() {
  afterCR_ = false;
  if (partial_.empty()) return;
  partial_.push_back('\0');
  emit(partial_.data());
  partial_.clear();
}
