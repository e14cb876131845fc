// SPDX-License-Identifier: LGPL-2.1-or-later
// qsinst and qsreg under Wine: the copies into the system directory, the
// registration's values in the registry, and the exit code.
//
//   installtest QSINST QSREG QS32ZD
//
// The test owns the Wine prefix it runs in: it empties C:\qisong and the
// two files in the system directory. Wine's ImmInstallIMEA hands out a
// handle for any file, so the handle's own value is not checked here; what
// is checked is that the exit code names the registry key that holds our
// file name and layout text.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/windows/support.h"

namespace {

// 青松, as the registry holds it on any locale: the Big5 layout text goes
// to the system through code page 950, not the system's code page.
const wchar_t kLayoutText[] = L"\x9752\x677e";
const char kLayouts[] = "System\\CurrentControlSet\\Control\\Keyboard Layouts";

std::string systemDirectory() {
  char buffer[MAX_PATH];
  GetSystemDirectoryA(buffer, sizeof buffer);
  return buffer;
}

std::string stringValue(HKEY key, const char* name) {
  char value[256];
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return "<none>";
  value[size] = '\0';
  return value;
}

std::wstring wideValue(HKEY key, const wchar_t* name) {
  wchar_t value[256];
  DWORD size = sizeof value - sizeof value[0];
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return L"<none>";
  value[size / sizeof value[0]] = L'\0';
  return value;
}

struct Registration {
  std::string imeFile = "<none>";
  std::wstring layoutText = L"<none>";
};

// The values under the key that a keyboard-layout handle names.
Registration registrationOf(DWORD handle) {
  char name[16];
  std::snprintf(name, sizeof name, "%08lX", static_cast<unsigned long>(handle));
  Registration found;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kLayouts) + "\\" + name).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return found;
  found.imeFile = stringValue(key, "Ime File");
  found.layoutText = wideValue(key, L"Layout Text");
  RegCloseKey(key);
  return found;
}

void checkRegistered(const std::string& what, DWORD code) {
  CHECK(what + ": exit code is a handle", code != 0);
  const Registration r = registrationOf(code);
  CHECK(what + ": Ime File " + r.imeFile, lstrcmpiA(r.imeFile.c_str(), "qs32.ime") == 0);
  CHECK(what + ": Layout Text", r.layoutText == kLayoutText);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string qsinst = windowsPath(argv[1]);
  const std::string qsreg = windowsPath(argv[2]);
  const std::string library = readFile(windowsPath(argv[3]));
  CHECK("the built library", library != "<missing>" && library.size() > 1000);

  const std::string system = systemDirectory();
  const std::string ime = system + "\\qs32.ime";
  const std::string zd = system + "\\qs32zd.dll";
  DeleteFileA(ime.c_str());
  DeleteFileA(zd.c_str());
  DeleteFileA("c:\\qisong\\qs32.ime");
  DeleteFileA("c:\\qisong\\qs32zd.dll");
  RemoveDirectoryA("c:\\qisong");

  // Without the install directory nothing is copied; registering is still tried.
  runProgram(qsinst, "");
  CHECK("no install directory: no module copied", readFile(ime) == "<missing>");
  CHECK("no install directory: no library copied", readFile(zd) == "<missing>");

  // Both files are copied, replacing what the system directory held.
  CHECK("make c:\\qisong", CreateDirectoryA("c:\\qisong", nullptr));
  std::string module = "a module for the test, not an input method\r\n";
  for (int i = 0; i < 12; ++i) module += module;
  CHECK("write the module", writeFile("c:\\qisong\\qs32.ime", module));
  CHECK("write the library", writeFile("c:\\qisong\\qs32zd.dll", library));
  CHECK("an old module", writeFile(ime, "old module"));
  CHECK("an old library", writeFile(zd, "old library"));
  const DWORD first = static_cast<DWORD>(runProgram(qsinst, ""));
  CHECK("module copied", readFile(ime) == module);
  CHECK("library copied", readFile(zd) == library);
  checkRegistered("qsinst", first);

  // A second run copies again and registers again.
  CHECK("a new module", writeFile("c:\\qisong\\qs32.ime", module + "v2"));
  const DWORD second = static_cast<DWORD>(runProgram(qsinst, "extra arguments"));
  CHECK("module copied again", readFile(ime) == module + "v2");
  checkRegistered("qsinst again", second);

  // qsreg copies nothing and only registers; its arguments change nothing.
  CHECK("a newer module", writeFile("c:\\qisong\\qs32.ime", "not copied"));
  checkRegistered("qsreg", static_cast<DWORD>(runProgram(qsreg, "")));
  checkRegistered("qsreg with arguments", static_cast<DWORD>(runProgram(qsreg, "/u x y")));
  CHECK("qsreg copied nothing", readFile(ime) == module + "v2");
  return checkResult("installtest");
}
