// SPDX-License-Identifier: LGPL-2.1-or-later
// File names cross to the system as Big5 through the program's own code
// page 950 table (platform/codepage950.h) and the W calls, never through
// the A calls, which read names in the system's code page: so a Big5 name
// means the same file on a Windows of any locale. For win32.cpp and
// replacefile.cpp, which include <windows.h>.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// A Big5 name as the W calls take it. False, with the last error
// ERROR_INVALID_NAME, for a name with a byte that is neither ASCII nor
// part of a Big5 pair with a character: no file has that name.
bool wideName(const char* name, std::wstring* wide);
// A name the system gives as Big5. False, with the last error
// ERROR_NO_UNICODE_TRANSLATION, when a character of it has no Big5 pair.
bool big5Name(const wchar_t* wide, size_t length, std::string* name);

// CreateFileW of a Big5 name (no security attributes, no template).
HANDLE createFile(const char* name, DWORD access, DWORD sharing, DWORD creation, DWORD flags);
// GetFileAttributesW of a Big5 name.
DWORD fileAttributes(const char* name);

}  // namespace win32
