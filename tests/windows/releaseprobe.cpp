// SPDX-License-Identifier: LGPL-2.1-or-later
// What the release test asks of installed files, as Windows reads them.
//
//   releaseprobe version FILE   the version resource, one "name<TAB>value"
//                               a line (UTF-8): the fixed file version and
//                               the strings of its first translation
//   releaseprobe shortcut LNK   "target<TAB>working folder" of a shortcut
// Exits 1 when the file has none.
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The length of -1 makes the count include the terminating null, which the final resize drops:
// "AB" gives n = 3 and a result of 2 bytes. When the conversion fails, n is 0 and the one-byte
// string shrinks to an empty one.
std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// The fixed version is printed before the translation is looked up, so a file without a
// translation gives that one line and still returns 1.
int version(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (!size) return 1;
  // VerQueryValueW hands out pointers into this block, so it has to outlive fixed, translation and
  // value.
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(file, 0, size, data.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) return 1;
  // Each DWORD packs two 16-bit numbers, high half first: 0x00010002 prints as 1.2.
  std::printf("FILEVERSION\t%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
              fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
              fixed->dwFileVersionLS & 0xFFFF);
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  // The length is in bytes; less than one 4-byte pair means there is no translation to name a
  // string table.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation)
    return 1;
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"LegalCopyright",
                              L"FileDescription", L"OriginalFilename"}) {
    wchar_t path[128];
    // Language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\ProductName.
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, name);
    wchar_t* value = nullptr;
    // A string the table lacks is left out of the output and does not change the exit code.
    if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length) && value)
      std::printf("%s\t%s\n", utf8(name).c_str(), utf8(value).c_str());
  }
  return 0;
}

int shortcut(const wchar_t* file) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  IShellLinkW* link = nullptr;
  IPersistFile* persist = nullptr;
  int result = 1;
  // The chain stops at the first failure, leaving later pointers null and result at 1.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file, STGM_READ))) {
    wchar_t target[MAX_PATH] = L"", folder[MAX_PATH] = L"";
    if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) &&
        SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH))) {
      std::printf("%s\t%s\n", utf8(target).c_str(), utf8(folder).c_str());
      result = 0;
    }
  }
  // Both interfaces are released before CoUninitialize, which can unload the server that
  // implements them.
  if (persist) persist->Release();
  if (link) link->Release();
  CoUninitialize();
  return result;
}

}  // namespace

// Wrong usage returns 2, which keeps it apart from the 1 of a failed query.
int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring command = argv[1];
  if (command == L"version") return version(argv[2]);
  if (command == L"shortcut") return shortcut(argv[2]);
  return 2;
}
