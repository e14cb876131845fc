// SPDX-License-Identifier: LGPL-2.1-or-later
// Our declared Windows names over the real calls of win32.cpp. This file
// sees our headers and never <windows.h>, whose declarations of the same
// names differ in type and calling convention.
#include <cerrno>
#include <climits>
#include <string>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "platform/safepath.h"
#include "platform/windows/win32.h"

HFILE _lopen(const char* path, int mode) {
  if (!path || !*path) return HFILE_ERROR;
  const HFILE file = win32::lopen(path, mode);
  if (file == HFILE_ERROR) return HFILE_ERROR;
  // A console, pipe or device named by an include line could block a
  // build on its first read.
  if (!win32::isDiskFile(file)) {
    win32::lclose(file);
    errno = EINVAL;
    return HFILE_ERROR;
  }
  return file;
}

HFILE _lcreat(const char* path, int attributes) {
  if (!path || !*path) return HFILE_ERROR;
  return win32::lcreat(path, attributes);
}

int _lread(HFILE file, void* buffer, unsigned count) {
  if (count > INT_MAX) count = INT_MAX;
  return win32::lread(file, buffer, count);
}

int _lwrite(HFILE file, const void* buffer, unsigned count) {
  // The system's _lwrite of 0 bytes cuts the file off at the current
  // position; writing nothing must change nothing.
  if (count == 0) return 0;
  if (count > INT_MAX) count = INT_MAX;
  return win32::lwrite(file, buffer, count);
}

HFILE _lclose(HFILE file) { return win32::lclose(file); }

bool FlushFileBuffers(HFILE file) { return win32::flush(file); }

void StartWriteback(HFILE) {}

bool fileIdentity(HFILE file, FileIdentity* identity) {
  return win32::fileIdentity(file, &identity->device, &identity->inode);
}

bool MoveFileExA(const char* from, const char* to, unsigned flags) {
  if (!from || !to || !*from || !*to) return false;
  return win32::moveFile(from, to, flags);
}

bool DeleteFileA(const char* path) {
  if (!path || !*path) return false;
  return win32::deleteFile(path);
}

bool CopyFileA(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  return win32::copyFile(from, to, failIfExists);
}

// Paths are Windows paths already.
std::string hostPath(const char* path) { return path ? path : ""; }

// Who may write a file is the folders' access lists on Windows, which the
// system's own loader and installer rely on; nothing is refused here.
bool isSafeFromOtherUsers(const std::string& path) { return !path.empty(); }

unsigned GetSystemDirectoryA(char* buffer, unsigned size) {
  return win32::systemDirectory(buffer, size);
}

HMODULE LoadLibraryA(const char* name) {
  if (!name || !*name) return nullptr;
  return win32::loadLibrary(name);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return win32::procAddress(module, name);
}

bool FreeLibrary(HMODULE module) { return module && win32::freeLibrary(module); }
