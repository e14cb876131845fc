// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/codepage950.h"

#include <windows.h>

#include <vector>

namespace {

inline bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isTrail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}

struct Tables {
  std::vector<char16_t> decode = std::vector<char16_t>(65536, 0);  // pair -> character
  std::vector<uint16_t> encode = std::vector<uint16_t>(65536, 0);  // character -> pair
};

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (!isTrail(static_cast<unsigned char>(trail))) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        wchar_t wide[2];
        if (MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) != 1) continue;
        if (wide[0] < 0x80 || (wide[0] >= 0xD800 && wide[0] <= 0xDFFF)) continue;
        char back[4];
        BOOL defaulted = FALSE;
        if (WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, wide, 1, back, sizeof back, nullptr,
                                &defaulted) != 2 ||
            defaulted || back[0] != pair[0] || back[1] != pair[1])
          continue;
        t.decode[lead << 8 | trail] = static_cast<char16_t>(wide[0]);
        t.encode[static_cast<uint16_t>(wide[0])] = static_cast<uint16_t>(lead << 8 | trail);
      }
    }
    return t;
  }();
  return built;
}

}  // namespace

char16_t codePage950Decode(unsigned char lead, unsigned char trail) {
  return tables().decode[lead << 8 | trail];
}

uint16_t codePage950Encode(char16_t unit) { return tables().encode[unit]; }

bool wideOfBig5Name(const char* name, std::u16string* wide) {
  wide->clear();
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  for (; *p; ++p) {
    if (*p < 0x80) {
      *wide += static_cast<char16_t>(*p);
      continue;
    }
    const char16_t unit = isLead(p[0]) && isTrail(p[1]) ? codePage950Decode(p[0], p[1]) : 0;
    if (!unit) return false;
    *wide += unit;
    ++p;
  }
  return true;
}

bool big5OfWideName(const char16_t* wide, size_t length, std::string* name) {
  name->clear();
  for (size_t i = 0; i < length; ++i) {
    if (wide[i] < 0x80) {
      *name += static_cast<char>(wide[i]);
      continue;
    }
    const uint16_t pair = codePage950Encode(wide[i]);
    if (!pair) return false;
    *name += static_cast<char>(pair >> 8);
    *name += static_cast<char>(pair & 0xFF);
  }
  return true;
}
