#include "builder/collation.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "builder/collation_walk.h"

int keycmp_code(const char* a, const char* b) { return walkCode(a, b); }

int keycmp_py(const char* a, const char* b) { return walkPy(a, b); }

int keycmp_qs(const char* a, const char* b) {
  const char* const startA = a;
  const char* const startB = b;
  if (const int decided = openQs(a, b)) return decided;
  return walkQs(a, b, startA, startB);
}

KeyCompare keycmpFor(OrderCode order) {
  switch (order) {
    case '2': return keycmp_py;
    case '3': return keycmp_code;
    default: return keycmp_qs;
  }
}

namespace {

// Moves a and b past the bytes they have in common, eight at a time; stops
// at the first difference or the first NUL. Both may be read up to seven
// bytes beyond their NUL.
inline void skipCommon(const char*& a, const char*& b) {
  if constexpr (std::endian::native != std::endian::little) return;  // the walk does it all
  for (;;) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    const uint64_t differ = x ^ y;
    const uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
    if (differ | zero) {
      // Bytes up to the first difference or NUL, in memory order.
      const uint64_t stop = differ | zero;
      const int bytes = __builtin_ctzll(stop) / 8;
      a += bytes;
      b += bytes;
      return;
    }
    a += 8;
    b += 8;
  }
}

}  // namespace

int keycmpPadded(OrderCode order, const char* a, const char* b) {
  // Every step of the walks moves both keys alike over bytes they share (the
  // c/h rule looks back at a byte that is then the same in both), so
  // starting the walk behind the common bytes gives the same result.
  const char* const startA = a;
  const char* const startB = b;
  switch (order) {
    case '2':
      skipCommon(a, b);
      return walkPy(a, b);
    case '3':
      skipCommon(a, b);
      return walkCode(a, b);
    default:
      if (const int decided = openQs(a, b)) return decided;
      skipCommon(a, b);
      return walkQs(a, b, startA, startB);
  }
}
