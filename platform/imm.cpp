/*
 * Records an input method in a text registry and then announces it to fcitx5. ImmInstallIMEA first
 * makes sure the module lies in the system directory, reads the whole registry into a list,
 * updates or appends one entry, and writes the whole list back before it turns to fcitx5. Nothing
 * is kept in memory between calls: the registry file is the only state, and handles stay stable
 * because they are read back from it.
 */
#include "platform/imm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fcitx5register.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// The first line must equal this exactly, newline included. Changing the text makes every existing
// registry read as damaged, and so as empty.
const char kHeader[] = "qisong input method registry 1";

struct Registration {
  HKL handle;
  std::string file;    // as in the system directory (Linux names keep their case)
  std::string layout;  // bytes
};

std::string systemDirectory() {
  char buffer[1024];
  const unsigned length = GetSystemDirectoryA(buffer, sizeof buffer);
  // A length that reaches the buffer size means the path did not fit, which is treated like a
  // failure: an empty string.
  return (length > 0 && length < sizeof buffer) ? std::string(buffer, length) : std::string();
}

// Hex keeps tabs, line ends and non-ASCII bytes of the layout text out of the line format: the
// bytes A4 40 become "A440".
std::string toHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Accepts only what toHex produces: an even number of digits, capitals only. "A4" gives 10 * 16 +
// 4 = 164. On failure the output may be partly filled.
bool fromHex(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const auto digit = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// The top byte and the low word are fixed and the byte between must not be zero: 0xE0010404
// passes, 0xE0000404 does not.
bool validHandle(HKL handle) { return (handle & 0xFF00FFFFu) == 0xE0000404u && (handle & 0x00FF0000u); }

// The registrations in the file; an empty list when it is missing or
// damaged in any way, so that it is rebuilt.
std::vector<Registration> readRegistry(const std::string& path) {
  std::vector<Registration> entries;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return entries;
  char line[4096];
  bool damaged = !std::fgets(line, sizeof line, file) || std::strcmp(line, std::string(kHeader).append("\n").c_str()) != 0;
  while (!damaged && std::fgets(line, sizeof line, file)) {
    unsigned handle = 0;
    char name[1024], layout[2048];
    Registration entry;
    // A line without its newline was cut short or is longer than the buffer. Each field width is
    // one less than its array, leaving room for the terminating null.
    if (std::strchr(line, '\n') == nullptr || std::sscanf(line, "%8X\t%1023[^\t\n]\t%2047[0-9A-F]\n", &handle, name, layout) != 3 ||
        !validHandle(handle) || !fromHex(layout, &entry.layout)) {
      damaged = true;
      break;
    }
    entry.handle = handle;
    entry.file = name;
    // Handles and file names must both be unique, since lookups go by either; one duplicate
    // discards the whole list.
    for (const Registration& other : entries)
      if (other.handle == entry.handle || other.file == entry.file) damaged = true;
    entries.push_back(entry);
  }
  std::fclose(file);
  if (damaged) entries.clear();
  return entries;
}

bool writeRegistry(const std::string& path, const std::vector<Registration>& entries) {
  std::string text = std::string(kHeader) + "\n";
  for (const Registration& entry : entries) {
    char handle[16];
    // Eight padded digits, matching the %8X that reads them back.
    std::snprintf(handle, sizeof handle, "%08X", entry.handle);
    text += std::string(handle) + "\t" + entry.file + "\t" + toHex(entry.layout) + "\n";
  }
  return WriteFileReplacing(path.c_str(), text.data(), static_cast<unsigned>(text.size()));
}

// The file's name inside the system directory, or "" when it lies elsewhere
// or is no regular file there.
std::string nameInSystemDirectory(const std::string& system, const char* imeFileName) {
  std::string name = imeFileName;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) {
    // Both sides are compared as host paths, so different spellings of the system directory match
    // if hostPath maps them to the same string.
    if (hostPath(name.substr(0, slash).c_str()) != hostPath(system.c_str())) return {};
    name = name.substr(slash + 1);
  }
  // A colon could be a drive prefix without a slash, as in "C:NAME.IME", and a tab would split the
  // registry's fields.
  if (name.empty() || name.find(':') != std::string::npos || name.find('\t') != std::string::npos)
    return {};
  struct stat st;
  const std::string host = hostPath((system + "\\" + name).c_str());
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return name;
}

}  // namespace

HKL ImmInstallIMEA(const char* imeFileName, const char* layoutText) {
  if (!imeFileName || !*imeFileName) return 0;
  const std::string system = systemDirectory();
  if (system.empty()) return 0;
  const std::string name = nameInSystemDirectory(system, imeFileName);
  if (name.empty()) return 0;
  const std::string registry = hostPath((system + "\\" + kImeRegistryName).c_str());

  std::vector<Registration> entries = readRegistry(registry);
  const std::string& key = name;
  const std::string layout = layoutText ? layoutText : "";
  HKL handle = 0;
  for (Registration& entry : entries) {
    // Installing the same file again keeps its handle and replaces only the text. The comparison
    // is case-sensitive.
    if (entry.file == key) {
      entry.layout = layout;
      handle = entry.handle;
    }
  }
  if (!handle) {
    // Takes the lowest free number, so gaps are reused: n = 1 gives 0xE0010404 and n = 255 gives
    // 0xE0FF0404. Zero is skipped because validHandle rejects it.
    for (unsigned n = 1; n <= 0xFF && !handle; ++n) {
      const HKL candidate = 0xE0000404u | (n << 16);
      bool taken = false;
      for (const Registration& entry : entries) taken = taken || entry.handle == candidate;
      if (!taken) handle = candidate;
    }
    if (!handle) return 0;
    entries.push_back({handle, key, layout});
  }
  // Written before fcitx5 is told, so if that later step fails the call returns 0 but the entry
  // remains in the registry.
  if (!writeRegistry(registry, entries)) return 0;
  // The registration proper: fcitx5 learns of the module.
  return RegisterWithFcitx5(hostPath((system + "\\" + name).c_str()), layoutText).written ? handle : 0;
}
