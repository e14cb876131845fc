// SPDX-License-Identifier: LGPL-2.1-or-later
// Writing a file whole on Windows: the new content goes to a temporary file
// beside the target, held open by us alone, and is then moved over the
// target in one rename (MoveFileEx). A failure anywhere before the rename
// leaves the target as it was and removes the temporary file.
//
// A reader that holds the target open without letting it be deleted (a
// program that opened it with _lopen, as an input method reading its
// dictionary may) makes the rename fail; the staged content is then copied
// into the target in place, as a plain create would have written it.
#include "platform/replacefile.h"

#include <windows.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/windows/big5names.h"
#include "platform/windows/win32.h"

namespace {

constexpr size_t kRandomLetters = 6;
constexpr size_t kMaxNameLength = 255;

int handleValue(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
HANDLE asHandle(int file) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)); }

// Fails with errno set from the system's last error.
bool failed() {
  win32::setErrnoFromLastError();
  return false;
}

// A target path cut into its folder (with the separator) and its name.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts split(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) return {path.substr(0, slash + 1), path.substr(slash + 1)};
  if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
  return {"", path};
}

// How much of a Big5 name fits in limit bytes without cutting a pair.
size_t fittingLength(const std::string& name, size_t limit) {
  size_t at = 0;
  while (at < name.size()) {
    const size_t step = static_cast<unsigned char>(name[at]) >= 0x81 ? 2 : 1;
    if (at + step > limit) break;
    at += step;
  }
  return at < name.size() ? at : name.size();
}

// Temporary names: "." plus as much of the target's name as fits, ".~" and
// random letters, so that stale ones of a target can be told apart.
class TemporaryNames {
 public:
  explicit TemporaryNames(const PathParts& target) : folder_(target.folder) {
    prefix_ = ".";
    prefix_.append(target.name, 0, fittingLength(target.name, kMaxNameLength - 3 - kRandomLetters));
    prefix_ += ".~";
  }

  std::string next() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand generator{std::random_device{}() ^ GetCurrentProcessId() ^
                                      GetTickCount()};
    std::string name = folder_ + prefix_;
    for (size_t i = 0; i < kRandomLetters; ++i)
      name += kLetters[generator() % (sizeof kLetters - 1)];
    return name;
  }

  // Removes temporary files of this target that nobody holds open any
  // more: a writer keeps its file open, shared with nobody, until the
  // rename, and the system closes the files of a killed one.
  void removeStale() const {
    WIN32_FIND_DATAW found;
    std::wstring pattern;
    if (!win32::wideName((folder_ + prefix_ + "*").c_str(), &pattern)) return;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      std::string name;
      if (!win32::big5Name(found.cFileName, wcslen(found.cFileName), &name) ||
          name.size() != prefix_.size() + kRandomLetters ||
          name.compare(0, prefix_.size(), prefix_))
        continue;
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        continue;
      HANDLE stale = win32::createFile((folder_ + name).c_str(), DELETE, 0, OPEN_EXISTING,
                                       FILE_FLAG_DELETE_ON_CLOSE);
      if (stale != INVALID_HANDLE_VALUE) CloseHandle(stale);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }

 private:
  std::string folder_;
  std::string prefix_;
};

bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(handle, info) != 0;
}

// Whether path names the file that handle holds.
bool sameFile(HANDLE handle, const std::string& path) {
  HANDLE named = win32::createFile(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION held, seen;
  const bool same = identity(handle, &held) && identity(named, &seen) &&
                    held.dwVolumeSerialNumber == seen.dwVolumeSerialNumber &&
                    held.nFileIndexHigh == seen.nFileIndexHigh &&
                    held.nFileIndexLow == seen.nFileIndexLow;
  CloseHandle(named);
  return same;
}

// The file a symbolic link or junction finally names.
bool resolveLink(std::string* target) {
  HANDLE file =
      win32::createFile(target->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return failed();
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetFinalPathNameByHandleW(file, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (length == 0 || length >= MAX_PATH * 4) {
    errno = length ? ENAMETOOLONG : win32::errnoForError(error);
    return false;
  }
  return win32::big5Name(buffer, length, target) || failed();
}

// Copies the staged content into the target's own file.
bool copyInPlace(HANDLE staged, const std::string& target) {
  HANDLE file = win32::createFile(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return failed();
  bool ok = SetFilePointer(staged, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  char buffer[1 << 16];
  while (ok) {
    DWORD got = 0;
    if (!ReadFile(staged, buffer, sizeof buffer, &got, nullptr)) {
      ok = failed();
      break;
    }
    if (got == 0) break;
    ok = writeAllBytes(handleValue(file), buffer, got);
  }
  if (ok && !SetEndOfFile(file)) ok = failed();
  if (ok && !FlushFileBuffers(file)) ok = failed();
  CloseHandle(file);
  return ok;
}

// The file path finally names, through a symbolic link or junction when
// links are followed; *attributes and *exists tell what stands there.
bool resolveTarget(const char* path, bool followLinks, std::string* target, DWORD* attributes,
                   bool* exists) {
  *target = path;
  *attributes = win32::fileAttributes(target->c_str());
  *exists = *attributes != INVALID_FILE_ATTRIBUTES;
  if (!*exists && GetLastError() != ERROR_FILE_NOT_FOUND) return failed();
  if (!*exists || !(*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  if (!followLinks) {
    errno = ELOOP;
    return false;
  }
  if (!resolveLink(target)) return false;
  *attributes = win32::fileAttributes(target->c_str());
  *exists = *attributes != INVALID_FILE_ATTRIBUTES;
  return *exists || GetLastError() == ERROR_FILE_NOT_FOUND || failed();
}

// Whether the existing target may be replaced: a writable disk file that the
// caller's check accepts.
bool mayReplace(const std::string& target, DWORD attributes, const ReplaceOptions& options) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    errno = EISDIR;
    return false;
  }
  // A file that may not be written is not replaced either.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    errno = EACCES;
    return false;
  }
  HANDLE existing = win32::createFile(target.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  const bool readable = existing != INVALID_HANDLE_VALUE;
  // Consoles, pipes and devices are no files to replace.
  if (readable && GetFileType(existing) != FILE_TYPE_DISK) {
    CloseHandle(existing);
    errno = EINVAL;
    return false;
  }
  bool accepted = true;
  int reason = 0;
  if (options.acceptExisting) {
    LARGE_INTEGER size{};
    if (readable) GetFileSizeEx(existing, &size);
    errno = 0;
    accepted = options.acceptExisting(
        ExistingFile{readable ? handleValue(existing) : -1, true, size.QuadPart});
    reason = errno ? errno : EEXIST;
  }
  if (readable) CloseHandle(existing);
  if (!accepted) errno = reason;
  return accepted;
}

// A fresh temporary file beside the target, which nobody else may read or
// write (deleting is let through for the rename); its name goes to
// *temporary.
HANDLE createTemporary(TemporaryNames& names, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = names.next();
    HANDLE file = win32::createFile(temporary->c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  failed();
  return INVALID_HANDLE_VALUE;
}

// Puts the written temporary file in the target's place: one rename, or,
// when a reader's open handle forbids it, a copy into the target itself.
// *renamed says whether the temporary is gone by the rename.
bool moveOver(HANDLE file, const std::string& temporary, const std::string& target, bool exists,
              bool* renamed) {
  *renamed = false;
  if (!FlushFileBuffers(file)) return failed();
  // The name must still hold our file: a file swapped in under it must
  // never go over the target.
  if (!sameFile(file, temporary)) {
    errno = EBUSY;
    return false;
  }
  *renamed = win32::moveFile(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (*renamed) return true;
  const DWORD error = GetLastError();
  if (exists && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED))
    return copyInPlace(file, target);
  errno = win32::errnoForError(error);
  return false;
}

}  // namespace

void useUnnamedTemporaries(bool) {}

bool writeAllBytes(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(asHandle(fd), next, chunk, &written, nullptr)) return failed();
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    next += written;
    count -= written;
  }
  return true;
}

bool replaceFile(const char* path, const std::function<bool(int fd)>& write,
                 const ReplaceOptions& options) {
  if (!path || !*path) {
    errno = ENOENT;
    return false;
  }
  std::string target;
  DWORD attributes = 0;
  bool exists = false;
  if (!resolveTarget(path, options.followLinks && !options.replaceLinks, &target, &attributes,
                     &exists))
    return false;
  if (exists && !mayReplace(target, attributes, options)) return false;

  TemporaryNames names(split(target));
  names.removeStale();
  std::string temporary;
  HANDLE file = createTemporary(names, &temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool renamed = false;
  const bool ok = write(handleValue(file)) && moveOver(file, temporary, target, exists, &renamed);
  const int reason = errno;
  if (!renamed && sameFile(file, temporary)) win32::deleteFile(temporary.c_str());
  CloseHandle(file);
  errno = reason;
  return ok;
}
