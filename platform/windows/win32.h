// SPDX-License-Identifier: LGPL-2.1-or-later
// The real Windows calls behind the platform layer, under names of their
// own and with plain types, so that the files which define our declared
// names (files.h, paths.h, library.h, and registration/imm.h) never see <windows.h>: those
// headers declare the same names with types of their own. Only win32.cpp
// and replacefile.cpp include <windows.h>.
//
// A file handle is the HFILE of the _lopen family, which on 32-bit Windows
// is the file's HANDLE value; -1 is the failure value. Every call that
// fails sets errno from the system's error code.
#pragma once

#include <cstdint>

namespace win32 {

int lopen(const char* path, int mode);
int lcreat(const char* path, int attributes);
int lread(int file, void* buffer, unsigned count);
int lwrite(int file, const void* buffer, unsigned count);
int lclose(int file);

// Whether the handle is a file on a disk (not a console, pipe or device).
bool isDiskFile(int file);
bool flush(int file);
bool fileIdentity(int file, unsigned long long* volume, unsigned long long* index);
// The volume, index, size and last write time (100 ns units) of an open file.
bool fileStamp(int file, unsigned long long* volume, unsigned long long* index,
               unsigned long long* size, long long* written);

bool moveFile(const char* from, const char* to, unsigned flags);
bool deleteFile(const char* path);
bool copyFile(const char* from, const char* to, bool failIfExists);

unsigned systemDirectory(char* buffer, unsigned size);

void* loadLibrary(const char* name);
using Procedure = void (*)();
Procedure procAddress(void* module, const char* name);
bool freeLibrary(void* module);

uint32_t installIme(const char* imeFileName, const char* layoutText);

// The least of the process's free address space and the system's free
// memory and page file, in bytes.
unsigned long long memoryRoom();

// The running program's full path; its length, 0 when it does not fit.
unsigned programPath(char* buffer, unsigned size);
// Runs program with the option (none when null) and the argument, without a
// window and with its standard streams on nothing, in a job that kills
// whatever it starts; waits up to milliseconds and kills it past that. Its
// exit code, or -1 when it could not be started or did not end by itself.
int runWaiting(const char* program, const char* option, const char* argument,
               unsigned milliseconds);

// The errno value for a system error code (GetLastError), EIO for codes
// without a closer one.
int errnoForError(unsigned long code);
// Sets errno from the calling thread's last system error.
void setErrnoFromLastError();

}  // namespace win32
