// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/userdata.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

std::string userDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

bool makeUserFolders(const std::string& path, unsigned mode) {
  // For /a/b this makes /a, then, at npos, the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes for a plain file, so stat decides.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
