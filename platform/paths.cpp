#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char kDefaultSystemDir[] = "C:\\WINDOWS\\SYSTEM32";

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

bool isDrivePath(const char* path) {
  return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

void appendSlashed(std::string& out, const char* rest) {
  for (const char* p = rest; *p; ++p) out += (*p == '\\') ? '/' : *p;
}

}  // namespace

std::string drivesRoot() {
  if (const char* drives = std::getenv("QISONG_DRIVES"); drives && *drives) return drives;
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base = (data && *data == '/') ? std::string(data) : homeDir() + "/.local/share";
  return base + "/qisong/drives";
}

std::string hostPath(const char* path) {
  if (!path) return {};
  if (path[0] == '/') return path;
  std::string out;
  if (isDrivePath(path)) {
    out = drivesRoot();
    out += '/';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    const char* rest = path + 2;
    if (*rest != '\\' && *rest != '/') out += '/';
    appendSlashed(out, rest);
    return out;
  }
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
