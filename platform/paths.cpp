// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char kDefaultSystemDir[] = "C:\\WINDOWS\\SYSTEM32";

bool isDrivePath(const char* path) {
  return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

void appendSlashed(std::string& out, const char* rest) {
  for (const char* p = rest; *p; ++p) out += (*p == '\\') ? '/' : *p;
}

// The folder that stands for drive letters: $QISONG_DRIVES or its default;
// "" without a home to put it in.
std::string drivesRoot() {
  if (const char* drives = std::getenv("QISONG_DRIVES"); drives && *drives) return drives;
  const std::string data = userFolder("XDG_DATA_HOME", ".local/share");
  return data.empty() ? data : data + "/qisong/drives";
}

// The rest of a drive path below the drive's folder: "." dropped, ".."
// taking one folder back but never above the drive's root, as on Windows.
void appendBelowRoot(std::string& out, const char* rest) {
  const size_t root = out.size();
  const char* p = rest;
  while (*p) {
    while (*p == '\\' || *p == '/') ++p;
    const char* end = p;
    while (*end && *end != '\\' && *end != '/') ++end;
    const std::string part(p, end);
    if (part == "..") {
      const size_t slash = out.rfind('/');
      if (slash != std::string::npos && slash >= root) out.resize(slash);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    p = end;
  }
}

// The drive of the current directory when it lies on one, else the drive
// of the system directory.
char currentDrive(const std::string& drives) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) {
    const std::string here = cwd;
    if (here.size() > drives.size() + 1 && here.compare(0, drives.size(), drives) == 0 &&
        here[drives.size()] == '/' &&
        std::isalpha(static_cast<unsigned char>(here[drives.size() + 1])) &&
        (here.size() == drives.size() + 2 || here[drives.size() + 2] == '/'))
      return here[drives.size() + 1];
  }
  const char letter = systemDriveLetter();
  return std::isalpha(static_cast<unsigned char>(letter))
             ? static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))
             : 'c';
}

std::string onDrive(char drive, const char* rest) {
  std::string out = drivesRoot();
  if (out.empty()) return out;
  out += '/';
  out += static_cast<char>(std::tolower(static_cast<unsigned char>(drive)));
  appendBelowRoot(out, rest);
  return out;
}

}  // namespace

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return {};
}

std::string userFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const std::string home = homeFolder();
  return home.empty() ? home : home + "/" + fallback;
}

std::string hostPath(const char* path) {
  if (!path) return {};
  if (path[0] == '/') return path;
  if (isDrivePath(path)) return onDrive(path[0], path + 2);
  if (path[0] == '\\') {
    // A network path names no drive here: it maps to nothing.
    if (path[1] == '\\') return {};
    return onDrive(currentDrive(drivesRoot()), path);
  }
  std::string out;
  appendSlashed(out, path);
  return out;
}

unsigned GetSystemDirectoryA(char* buffer, unsigned size) {
  const char* dir = std::getenv("QISONG_SYSTEM_DIR");
  if (!dir || !*dir) dir = kDefaultSystemDir;
  const unsigned length = static_cast<unsigned>(std::strlen(dir));
  if (!buffer || size < length + 1) return length + 1;
  std::memcpy(buffer, dir, length + 1);
  return length;
}
