// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/windows/win32.h"

#include <windows.h>
// imm.h needs the types of windows.h.
#include <imm.h>

#include <cerrno>
#include <string>

namespace win32 {

namespace {

HANDLE asHandle(int file) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)); }

// The result of a call of the _lopen family; errno when it failed.
int checked(HFILE result) {
  if (result == HFILE_ERROR) setErrnoFromLastError();
  return result;
}

}  // namespace

int errnoForError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_MOD_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    default: return EIO;
  }
}

void setErrnoFromLastError() { errno = errnoForError(GetLastError()); }

int lopen(const char* path, int mode) { return checked(_lopen(path, mode)); }

int lcreat(const char* path, int attributes) { return checked(_lcreat(path, attributes)); }

int lread(int file, void* buffer, unsigned count) {
  return static_cast<int>(checked(static_cast<HFILE>(_lread(file, buffer, count))));
}

int lwrite(int file, const void* buffer, unsigned count) {
  return static_cast<int>(
      checked(static_cast<HFILE>(_lwrite(file, static_cast<LPCCH>(buffer), count))));
}

int lclose(int file) { return checked(_lclose(file)); }

bool isDiskFile(int file) { return GetFileType(asHandle(file)) == FILE_TYPE_DISK; }

bool flush(int file) {
  if (FlushFileBuffers(asHandle(file))) return true;
  setErrnoFromLastError();
  return false;
}

bool fileIdentity(int file, unsigned long long* volume, unsigned long long* index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(asHandle(file), &info)) {
    setErrnoFromLastError();
    return false;
  }
  *volume = info.dwVolumeSerialNumber;
  *index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool fileStamp(int file, unsigned long long* volume, unsigned long long* index,
               unsigned long long* size, long long* written) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(asHandle(file), &info)) {
    setErrnoFromLastError();
    return false;
  }
  *volume = info.dwVolumeSerialNumber;
  *index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  *size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  *written = static_cast<long long>(
      (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool moveFile(const char* from, const char* to, unsigned flags) {
  if (MoveFileExA(from, to, flags)) return true;
  setErrnoFromLastError();
  return false;
}

bool deleteFile(const char* path) {
  if (DeleteFileA(path)) return true;
  setErrnoFromLastError();
  return false;
}

bool copyFile(const char* from, const char* to, bool failIfExists) {
  if (CopyFileA(from, to, failIfExists ? TRUE : FALSE)) return true;
  setErrnoFromLastError();
  return false;
}

unsigned systemDirectory(char* buffer, unsigned size) { return GetSystemDirectoryA(buffer, size); }

void* loadLibrary(const char* name) {
  HMODULE module = LoadLibraryA(name);
  if (!module) setErrnoFromLastError();
  return module;
}

Procedure procAddress(void* module, const char* name) {
  return reinterpret_cast<Procedure>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool freeLibrary(void* module) { return FreeLibrary(static_cast<HMODULE>(module)) != 0; }

uint32_t installIme(const char* imeFileName, const char* layoutText) {
  // The keyboard-layout handle is a 32-bit value in a pointer's clothes.
  return static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(ImmInstallIMEA(imeFileName, layoutText)));
}

unsigned programPath(char* buffer, unsigned size) {
  const DWORD n = GetModuleFileNameA(nullptr, buffer, size);
  return n > 0 && n < size ? n : 0;
}

int runWaiting(const char* program, const char* argument, unsigned milliseconds) {
  // No file name holds a quote, so quoting both is enough.
  std::string command = std::string("\"") + program + "\" \"" + argument + "\"";
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return -1;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // null handles: the streams go nowhere
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program, command.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    setErrnoFromLastError();
    CloseHandle(job);
    return -1;
  }
  // In the job before it runs a line of the library.
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  int result = -1;
  if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result = static_cast<int>(code);
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(job);  // kills what it started
  return result;
}

}  // namespace win32
