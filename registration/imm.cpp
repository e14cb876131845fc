// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/imm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "platform/safepath.h"
#include "registration/fcitx5register.h"
#include "registration/ibusregister.h"

namespace {

const char kHeader[] = "qisong input method registry 1";

// At most 255 registrations of at most this many bytes each: a larger file
// is no registry of ours and is left alone.
constexpr size_t kMaxRegistryBytes = 1 << 20;

// How long a registration waits for another one of the user's to finish
// with the file; one takes milliseconds.
constexpr int kLockWaitMilliseconds = 3000;

struct Registration {
  HKL handle;
  std::string file;    // as in the system directory (Linux names keep their case)
  std::string layout;  // bytes
};

std::string toHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool fromHex(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

bool validHandle(HKL handle) {
  return (handle & 0xFF00FFFFu) == 0xE0000404u && (handle & 0x00FF0000u);
}

bool validName(const std::string& name) {
  return !name.empty() && name.find_first_of("\t\r\n") == std::string::npos;
}

// One line "HANDLE<TAB>FILE<TAB>LAYOUT-IN-HEX", its line end already gone.
bool parseLine(const std::string& line, Registration* entry) {
  const size_t tab1 = line.find('\t');
  if (tab1 != 8) return false;
  const size_t tab2 = line.find('\t', tab1 + 1);
  if (tab2 == std::string::npos) return false;
  HKL handle = 0;
  for (size_t i = 0; i < 8; ++i) {
    const int digit = hexDigit(line[i]);
    if (digit < 0) return false;
    handle = handle << 4 | static_cast<unsigned>(digit);
  }
  entry->handle = handle;
  entry->file = line.substr(tab1 + 1, tab2 - tab1 - 1);
  return validHandle(handle) && validName(entry->file) &&
         fromHex(line.substr(tab2 + 1), &entry->layout) && entry->layout.size() <= kMaxLayoutBytes;
}

// The registrations in the text. Line ends LF or CR LF, a byte order mark,
// blank lines and lower-case hex digits are read as what they mean. Any
// line that cannot be understood, or two lines that claim one handle or one
// file, give false: rewriting the file would lose what that line says.
bool parseRegistry(std::string text, std::vector<Registration>* entries) {
  entries->clear();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  bool header = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (!header) {
      if (line != kHeader) return false;
      header = true;
      continue;
    }
    Registration entry;
    if (!parseLine(line, &entry)) return false;
    for (const Registration& other : *entries)
      if (other.handle == entry.handle || other.file == entry.file) return false;
    entries->push_back(entry);
  }
  return true;
}

// Reads the registry of the directory dirfd. A missing file is an empty
// registry; a symbolic link, anything but a regular file, a file that
// cannot be read or parsed gives false. Never blocks on a FIFO.
bool readRegistry(int dirfd, std::vector<Registration>* entries) {
  entries->clear();
  const int fd = openat(dirfd, kImeRegistryName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size <= static_cast<off_t>(kMaxRegistryBytes);
  char buffer[8192];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
    ok = text.size() <= kMaxRegistryBytes;
  }
  close(fd);
  return ok && parseRegistry(text, entries);
}

bool writeRegistry(int dirfd, const std::string& path, const std::vector<Registration>& entries) {
  // The file is replaced by name: whatever a link there names is not ours
  // to write (the replace routine refuses a link; this refuses the rest).
  struct stat st;
  if (fstatat(dirfd, kImeRegistryName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    return false;
  std::string text = std::string(kHeader) + "\n";
  for (const Registration& entry : entries) {
    char handle[16];
    std::snprintf(handle, sizeof handle, "%08X", entry.handle);
    text += std::string(handle) + "\t" + entry.file + "\t" + toHex(entry.layout) + "\n";
  }
  ReplaceOptions options;
  options.followLinks = false;
  return replaceFile(
      path.c_str(), [&](int fd) { return writeAllBytes(fd, text.data(), text.size()); }, options);
}

// Takes the registry's lock, a file of its own beside it that is never
// replaced (the registry itself is renamed over), so every registration's
// read, change and write comes whole after the other's. Returns the lock's
// descriptor, or -1 when it cannot be had within the time limit, or at once
// when the lock file is not the user's own: in a folder others may write,
// another user could hold it for ever.
int lockRegistry(int dirfd) {
  const std::string name = std::string(kImeRegistryName) + ".lock";
  const int fd =
      openat(dirfd, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  for (int waited = 0;; ++waited) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kLockWaitMilliseconds) break;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  close(fd);
  return -1;
}

// The file's name inside the system directory, or "" when it lies elsewhere
// or is no regular file there.
std::string nameInSystemDirectory(const std::string& system, const char* imeFileName) {
  std::string name = imeFileName;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) {
    if (hostPath(name.substr(0, slash).c_str()) != hostPath(system.c_str())) return {};
    name = name.substr(slash + 1);
  }
  if (!validName(name) || name.find(':') != std::string::npos) return {};
  struct stat st;
  const std::string host = hostPath((system + "\\" + name).c_str());
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return name;
}

// Adds the file to the registry, or finds it there with its layout text
// updated: its handle, or 0 when the registry cannot be had, read or
// written.
HKL registerInRegistry(const std::string& system, const std::string& name,
                       const std::string& layout) {
  const std::string registry = hostPath((system + "\\" + kImeRegistryName).c_str());
  const int dirfd = open(hostPath(system.c_str()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return 0;
  const int lock = lockRegistry(dirfd);
  if (lock < 0) {
    close(dirfd);
    return 0;
  }
  HKL handle = 0;
  std::vector<Registration> entries;
  if (readRegistry(dirfd, &entries)) {
    bool known = false;
    for (Registration& entry : entries) {
      if (entry.file == name) {
        entry.layout = layout;
        handle = entry.handle;
        known = true;
      }
    }
    for (unsigned n = 1; n <= 0xFF && !handle; ++n) {
      const HKL candidate = 0xE0000404u | (n << 16);
      bool taken = false;
      for (const Registration& entry : entries) taken = taken || entry.handle == candidate;
      if (!taken) handle = candidate;
    }
    if (handle && !known) entries.push_back({handle, name, layout});
    if (handle && !writeRegistry(dirfd, registry, entries)) handle = 0;
  }
  close(lock);
  close(dirfd);
  return handle;
}

// Whether the module may be registered: an input method that no other user
// could have put there or could change, nor the link fcitx5 loads beside it,
// for a user with a home folder to register it in.
bool mayRegister(const std::string& modulePath) {
  return isFcitx5Module(modulePath) && isSafeFromOtherUsers(modulePath) &&
         fcitx5LinkIsSafe(modulePath) && !userFolder("XDG_DATA_HOME", ".local/share").empty();
}

// Whether the module is the fcitx5 engine installed for the whole machine:
// the system directory's file is it (or a copy of it), or the install
// directory's file of that name, which qsinst copies from, is. The second
// catches the copy an earlier qsinst left that an upgrade has since made
// old: the user chose the machine's engine, not that copy.
bool isPackagedModule(const std::string& modulePath, const std::string& name) {
  return isPackagedFcitx5Module(modulePath) ||
         isPackagedFcitx5Module(hostPath(installFile('c', name.c_str()).text()));
}

}  // namespace

HKL ImmInstallIMEA(const char* imeFileName, const char* layoutText) {
  if (!imeFileName || !*imeFileName) return 0;
  const std::string layout = layoutText ? layoutText : "";
  if (layout.size() > kMaxLayoutBytes) return 0;
  const std::string system = systemDirectory();
  if (system.empty()) return 0;
  const std::string name = nameInSystemDirectory(system, imeFileName);
  if (name.empty()) return 0;
  const std::string modulePath = hostPath((system + "\\" + name).c_str());
  if (!mayRegister(modulePath)) return 0;

  // The registry line, then each framework's own registration (outside the
  // registry's lock).
  const HKL handle = registerInRegistry(system, name, layout);
  if (!handle) return 0;
  // fcitx5 learns of the module (the machine's own engine is in its lists
  // already), and IBus, when it is installed, of the engine program.
  const bool fcitx5 = isPackagedModule(modulePath, name)
                          ? registerPackagedWithFcitx5().written
                          : registerWithFcitx5(modulePath, layout.c_str()).written;
  const IBusRegistration ibus =
      ibusInstalled() ? registerWithIBus(findIBusEngine()) : IBusRegistration{};
  return fcitx5 && (!ibus.attempted || ibus.written) ? handle : 0;
}
