// SPDX-License-Identifier: LGPL-2.1-or-later
// .zd files made in memory for the lookup tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

inline std::string le32(unsigned v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// A .zd file with the given entry area; count and size words can be made wrong.
inline std::string zdFile(const std::string& area, unsigned count, int headerArea = -1,
                          int wordArea = -1) {
  const unsigned h = headerArea < 0 ? area.size() : static_cast<unsigned>(headerArea);
  const unsigned w = wordArea < 0 ? area.size() : static_cast<unsigned>(wordArea);
  return le32(24) + std::string("dqs\0\x02\0\x01\0", 8) + le32(count) + le32(h) + le32(1) +
         le32(0) + le32(w) + area;
}

// A well-formed .zd file with these (key, output) entries, in this order.
inline std::string zdOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string area;
  for (const auto& [key, output] : entries) {
    area += static_cast<char>(key.size());
    area += key;
    area += static_cast<char>(output.size());
    area += output;
  }
  return zdFile(area, static_cast<unsigned>(entries.size()));
}

inline std::vector<unsigned char> asBytes(const std::string& s) {
  return std::vector<unsigned char>(s.begin(), s.end());
}
