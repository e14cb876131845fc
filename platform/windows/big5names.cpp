// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/windows/big5names.h"

#include "platform/codepage950.h"

namespace win32 {

bool wideName(const char* name, std::wstring* wide) {
  std::u16string units;
  if (!name || !wideOfBig5Name(name, &units)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  wide->assign(units.begin(), units.end());
  return true;
}

bool big5Name(const wchar_t* wide, size_t length, std::string* name) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  if (!big5OfWideName(reinterpret_cast<const char16_t*>(wide), length, name)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  return true;
}

HANDLE createFile(const char* name, DWORD access, DWORD sharing, DWORD creation, DWORD flags) {
  std::wstring wide;
  if (!wideName(name, &wide)) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), access, sharing, nullptr, creation, flags, nullptr);
}

DWORD fileAttributes(const char* name) {
  std::wstring wide;
  if (!wideName(name, &wide)) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wide.c_str());
}

}  // namespace win32
