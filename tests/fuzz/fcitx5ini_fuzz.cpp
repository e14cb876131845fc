// SPDX-License-Identifier: LGPL-2.1-or-later
// fcitx5's INI files on any bytes: read, written and read again, every node
// walked. A hostile profile is the user's own file, but no text may crash
// the registration or make it use memory or stack without bound.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fcitx5ini/fcitx5ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fcitx5Ini ini(std::string_view(reinterpret_cast<const char*>(data), size));
  const Fcitx5Ini again(ini.text());
  size_t values = 0;
  std::function<void(const Fcitx5Ini&, const std::string&)> walk = [&](const Fcitx5Ini& node,
                                                                       const std::string& path) {
    for (const std::string& name : node.subItems(path)) {
      const std::string at = path.empty() ? name : path + "/" + name;
      if (node.value(at)) ++values;
      walk(node, at);
    }
  };
  walk(ini, "");
  walk(again, "");
  return values == SIZE_MAX;
}
