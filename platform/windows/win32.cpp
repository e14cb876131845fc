// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/windows/win32.h"

#include <windows.h>
// imm.h needs the types of windows.h.
#include <imm.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/windows/big5names.h"

namespace win32 {

namespace {

// Turns calls with plain types and Big5 names into Windows calls, and their failures into errno.
// Names go through wideName to the wide functions, and paths the system reports come back through
// big5Name. File handles travel as int: handleOf narrows a HANDLE and asHandle widens it again
// with its sign, so both directions must match. The last error is a single value per thread, so it
// has to be turned into errno before another system call replaces it.
HANDLE asHandle(int file) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)); }

// The result of a call of the _lopen family; errno when it failed.
int checked(HFILE result) {
  // Byte counts of _lread and _lwrite pass through here too: their failure value is the same -1,
  // and 0 is a plain result that leaves errno alone.
  if (result == HFILE_ERROR) setErrnoFromLastError();
  return result;
}

// A handle of the _lopen family, or HFILE_ERROR with errno set.
int handleOf(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) {
    setErrnoFromLastError();
    return HFILE_ERROR;
  }
  return static_cast<int>(reinterpret_cast<intptr_t>(file));
}

// Fails with errno set from the system's last error.
bool failed() {
  // Returning false lets callers write "call || failed()", where errno is touched on failure
  // alone.
  setErrnoFromLastError();
  return false;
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
    // Kept apart from EACCES, so that a file someone else holds open can be told from one that may
    // not be touched.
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

// _lopen and _lcreat as the system has them, over CreateFileW: the access
// and sharing of the mode, the attributes _lcreat lets through.
int lopen(const char* path, int mode) {
  DWORD access = 0;
  switch (mode & 3) {
    case OF_READ: access = GENERIC_READ; break;
    case OF_WRITE: access = GENERIC_WRITE; break;
    case OF_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // OF_READWRITE | OF_SHARE_DENY_WRITE is 0x22: the low bits ask for both accesses, and 0x20
  // leaves others reading. Modes without a case here, such as OF_SHARE_DENY_NONE, keep the full
  // sharing set above.
  switch (mode & 0x70) {
    case OF_SHARE_EXCLUSIVE: sharing = 0; break;
    case OF_SHARE_DENY_WRITE: sharing = FILE_SHARE_READ; break;
    case OF_SHARE_DENY_READ: sharing = FILE_SHARE_WRITE; break;
  }
  return handleOf(createFile(path, access, sharing, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
}

int lcreat(const char* path, int attributes) {
  // 0x21, read-only and archive, is cut to 0x01. FILE_ATTRIBUTE_NORMAL is valid only by itself, so
  // it stands in when nothing is kept and is never added to the rest. CREATE_ALWAYS empties a file
  // that is already there.
  const DWORD kept = static_cast<DWORD>(attributes) &
                     (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return handleOf(createFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             CREATE_ALWAYS, kept ? kept : FILE_ATTRIBUTE_NORMAL));
}

int lread(int file, void* buffer, unsigned count) {
  return static_cast<int>(checked(static_cast<HFILE>(_lread(file, buffer, count))));
}

int lwrite(int file, const void* buffer, unsigned count) {
  return static_cast<int>(
      checked(static_cast<HFILE>(_lwrite(file, static_cast<LPCCH>(buffer), count))));
}

int lclose(int file) { return checked(_lclose(file)); }

bool isDiskFile(int file) { return GetFileType(asHandle(file)) == FILE_TYPE_DISK; }

// Needs a handle opened for writing; the system refuses one opened with OF_READ.
bool flush(int file) {
  if (FlushFileBuffers(asHandle(file))) return true;
  setErrnoFromLastError();
  return false;
}

// The index is unique within one volume, so two files are the same only when both values match. On
// failure neither output is written.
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
  // One query fills all four values, so they describe the file at one moment. Each high half is
  // widened before its shift: high 1 and low 2 give 0x100000002.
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
  std::wstring source, target;
  // failed() reads the last error, so wideName has to leave its reason there when a name does not
  // convert.
  if (!wideName(from, &source) || !wideName(to, &target)) return failed();
  // The flags reach the system unchanged: without MOVEFILE_REPLACE_EXISTING, a target that exists
  // makes the move fail.
  return MoveFileExW(source.c_str(), target.c_str(), flags) || failed();
}

bool deleteFile(const char* path) {
  std::wstring name;
  if (!wideName(path, &name)) return failed();
  return DeleteFileW(name.c_str()) || failed();
}

bool copyFile(const char* from, const char* to, bool failIfExists) {
  std::wstring source, target;
  if (!wideName(from, &source) || !wideName(to, &target)) return failed();
  return CopyFileW(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE) || failed();
}

// GetSystemDirectoryA's contract, in Big5: the length, the size it needs
// (with the terminating zero) when the buffer is too small, 0 on failure.
unsigned systemDirectory(char* buffer, unsigned size) {
  wchar_t wide[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(wide, MAX_PATH + 1);
  std::string name;
  // A length above MAX_PATH is the size the system wanted, not a path, and the buffer then holds
  // nothing to convert.
  if (length == 0 || length > MAX_PATH || !big5Name(wide, length, &name)) return 0;
  // "C:\Windows\System32" has 19 bytes: a size of 19 returns 20 and copies nothing, a size of 20
  // copies it with its zero and returns 19. A result below size is thus the sign of success,
  // unless it is 0.
  if (name.size() + 1 > size) return static_cast<unsigned>(name.size() + 1);
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<unsigned>(name.size());
}

void* loadLibrary(const char* name) {
  std::wstring wide;
  if (!wideName(name, &wide)) {
    setErrnoFromLastError();
    return nullptr;
  }
  // The system counts loads, so each success needs its own freeLibrary.
  HMODULE module = LoadLibraryW(wide.c_str());
  if (!module) setErrnoFromLastError();
  return module;
}

// The pointer carries no signature: the caller must cast it to the function's true type and
// calling convention, and drop it once the module is freed.
Procedure procAddress(void* module, const char* name) {
  return reinterpret_cast<Procedure>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool freeLibrary(void* module) { return FreeLibrary(static_cast<HMODULE>(module)) != 0; }

uint32_t installIme(const char* imeFileName, const char* layoutText) {
  std::wstring file, text;
  if (!wideName(imeFileName, &file) || !wideName(layoutText, &text)) return 0;
  // The keyboard-layout handle is a 32-bit value in a pointer's clothes.
  return static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(ImmInstallIMEW(file.c_str(), text.c_str())));
}

unsigned long long memoryRoom() {
  MEMORYSTATUSEX status{};
  // The system rejects the structure unless its size is filled in first.
  status.dwLength = sizeof status;
  // When the system gives no answer, the largest value stands for no known limit, so a caller
  // comparing sizes is not stopped.
  if (!GlobalMemoryStatusEx(&status)) return ~0ULL;
  const unsigned long long system = status.ullAvailPhys + status.ullAvailPageFile;
  return status.ullAvailVirtual < system ? status.ullAvailVirtual : system;
}

unsigned programPath(char* buffer, unsigned size) {
  std::wstring wide(MAX_PATH, L'\0');
  DWORD n = 0;
  // A result equal to the buffer size means the path was cut. A path of 300 characters fills the
  // first 260, then fits in 520. Doubling ends at 33280, past the longest path Windows has.
  while ((n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()))) ==
             wide.size() &&
         wide.size() < 32768)
    wide.resize(wide.size() * 2);
  std::string name;
  // A path still cut after the last round is refused here. The size is compared in Big5 bytes, not
  // wide characters, and an equal size fails because the zero needs a place.
  if (n == 0 || n >= wide.size() || !big5Name(wide.data(), n, &name) || name.size() >= size)
    return 0;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<unsigned>(name.size());
}

int runWaiting(const char* program, const char* option, const char* argument,
               unsigned milliseconds) {
  std::wstring name, operand;
  if (!wideName(program, &name) || !wideName(argument, &operand)) {
    setErrnoFromLastError();
    return -1;
  }
  // No file name holds a quote, so quoting each is enough; an option is a
  // plain ASCII word.
  std::wstring command = L"\"" + name + L"\" ";
  // Widening char by char holds for ASCII alone, so the option must not be a Big5 text. It goes in
  // unquoted and must have no spaces.
  if (option) command += std::wstring(option, option + std::strlen(option)) + L" ";
  command += L"\"" + operand + L"\"";
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return -1;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // The job has no name and its handle is not inherited, so it closes even if this process dies in
  // the wait, and the helper goes with it.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // null handles: the streams go nowhere
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence data() of a string of our own. The
  // process starts suspended, leaving time to put it in the job.
  if (!CreateProcessW(name.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    // Before CloseHandle, which could replace the last error.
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
    // A crash counts as an end by itself: 0xC0000005 comes back as -1073741819, so other negative
    // results than -1 are possible.
    if (GetExitCodeProcess(process.hProcess, &code)) result = static_cast<int>(code);
  } else {
    TerminateProcess(process.hProcess, 1);
    // TerminateProcess returns before the process is gone; waiting makes sure it has ended when
    // the caller goes on.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(job);  // kills what it started
  return result;
}

}  // namespace win32
