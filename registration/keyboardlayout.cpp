// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/keyboardlayout.h"

#include <cctype>
#include <cstring>
#include <fstream>

// Scans the file line by line, so a later assignment replaces an earlier one, then checks both
// values together before returning them. If the file cannot be opened the loop never runs, and the
// empty layout selects the fallback.
std::pair<std::string, std::string> systemKeyboardLayout() {
  std::string layout, variant;
  std::ifstream in("/etc/default/keyboard");
  std::string line;
  auto value = [](const std::string& line, const char* key) {
    std::string v = line.substr(std::strlen(key));
    v.erase(0, v.find_first_not_of("\"'"));
    // A value of only quotes is already empty here, and npos + 1 wraps to 0.
    v.erase(v.find_last_not_of("\"' \t\r") + 1);
    return v.substr(0, v.find(','));
  };
  while (std::getline(in, line)) {
    if (line.rfind("XKBLAYOUT=", 0) == 0) layout = value(line, "XKBLAYOUT=");
    if (line.rfind("XKBVARIANT=", 0) == 0) variant = value(line, "XKBVARIANT=");
  }
  for (char c : layout + variant)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return {"us", ""};
  if (layout.empty()) return {"us", ""};
  return {layout, variant};
}
