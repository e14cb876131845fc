// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/textlines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The count goes up before the sink runs, so a sink that asks lines() finds the line in hand
// already counted. cut_ holds only for the length of that call.
void TextLines::emit(char* line, bool cut) {
  ++lines_;
  cut_ = cut;
  deliver_(line, context_);
  cut_ = false;
}

namespace {

// The first CR, LF or NUL in [p, end), or end; sixteen bytes at a time
// where the processor has SSE2, else eight where the byte order allows.
char* findStop(char* p, char* const end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)),
                                       _mm_cmpeq_epi8(x, nul));
    const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(stops));
    // Bit i of the mask stands for byte i, so the lowest set bit is the first stop: a mask of
    // 0b101000 gives p + 3.
    if (hit) return p + std::countr_zero(hit);
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // The lowest flagged byte of zeros(v) is v's lowest zero byte.
    auto zeros = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    for (; end - p >= 8; p += 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      // The XOR turns a sought byte into zero. A borrow can wrongly flag bytes above a true zero
      // but never below it, so the lowest flag stays right after the OR. A stop in byte 2 sets bit
      // 23, and 23 / 8 = 2.
      const uint64_t hit = zeros(x) | zeros(x ^ (kOnes * '\r')) | zeros(x ^ (kOnes * '\n'));
      if (hit) return p + std::countr_zero(hit) / 8;
    }
  }
  while (p < end && *p != '\r' && *p != '\n' && *p) ++p;
  return p;
}

}  // namespace

bool TextLines::feed(char* bytes, size_t count) {
  if (overlong_) return false;
  char* p = bytes;
  char* const end = bytes + count;
  // An empty piece leaves afterCR_ standing, so the LF can still come in a later one.
  if (afterCR_ && p < end) {
    afterCR_ = false;
    if (*p == '\n') ++p;
  }
  char* start = p;
  bool nul = false;  // a NUL lies between start and p
  for (;;) {
    p = findStop(p, end);
    if (p == end) break;
    const char c = *p;
    if (c == '\0') {
      nul = true;
      ++p;
      continue;
    }
    const size_t length = static_cast<size_t>(p - start);
    // Subtracting avoids a sum that could wrap. The length includes a NUL and the bytes behind it,
    // though they are not delivered.
    if (length > limit_ - partialBytes_) {
      overlong_ = true;
      return false;
    }
    *p = '\0';
    // This tests the byte count and not partial_, which is empty too when the carried line began
    // with a NUL. A line wholly inside the piece is delivered in place, without a copy.
    if (partialBytes_ == 0) {
      emit(start, nul);
    } else {
      bool cut = partialCut_;
      if (!cut) {
        const char* stop = nul ? static_cast<const char*>(std::memchr(start, '\0', length)) : p;
        cut = nul;
        partial_.insert(partial_.end(), static_cast<const char*>(start), stop);
      }
      partial_.push_back('\0');
      emit(partial_.data(), cut);
      partial_.clear();
      partialBytes_ = 0;
      partialCut_ = false;
    }
    nul = false;
    if (c == '\r') {
      // The next byte is not here yet, so the decision about a following LF passes to the next
      // feed.
      if (p + 1 == end) {
        afterCR_ = true;
      } else if (p[1] == '\n') {
        ++p;
      }
    }
    start = ++p;
  }
  if (start < end) {
    const size_t length = static_cast<size_t>(end - start);
    if (length > limit_ - partialBytes_) {
      overlong_ = true;  // known now, without waiting for a line end that may never come
      return false;
    }
    // Dropped bytes count as well, so a line already cut by a NUL can still reach the limit.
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
  // Zero carried bytes means that the input ended at a line end or was empty, so no empty line is
  // added.
  if (overlong_ || partialBytes_ == 0) return;
  partial_.push_back('\0');
  emit(partial_.data(), partialCut_);
  partial_.clear();
  partialBytes_ = 0;
  partialCut_ = false;
}
