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

#include "tests/windows/check.h"

namespace {

const char kLayoutText[] = "\xab\x43\xaa\x51";  // 青松 in Big5
const char kLayouts[] = "System\\CurrentControlSet\\Control\\Keyboard Layouts";

std::string systemDirectory() {
  char buffer[MAX_PATH];
  GetSystemDirectoryA(buffer, sizeof buffer);
  return buffer;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

// The file's bytes, or "<missing>".
std::string readFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

DWORD run(const std::string& program, const std::string& arguments) {
  std::string command = "\"" + program + "\"" + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return 0;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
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

struct Registration {
  std::string imeFile = "<none>";
  std::string layoutText = "<none>";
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
  found.layoutText = stringValue(key, "Layout Text");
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
  run(qsinst, "");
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
  const DWORD first = run(qsinst, "");
  CHECK("module copied", readFile(ime) == module);
  CHECK("library copied", readFile(zd) == library);
  checkRegistered("qsinst", first);

  // A second run copies again and registers again.
  CHECK("a new module", writeFile("c:\\qisong\\qs32.ime", module + "v2"));
  const DWORD second = run(qsinst, " extra arguments");
  CHECK("module copied again", readFile(ime) == module + "v2");
  checkRegistered("qsinst again", second);

  // qsreg copies nothing and only registers; its arguments change nothing.
  CHECK("a newer module", writeFile("c:\\qisong\\qs32.ime", "not copied"));
  checkRegistered("qsreg", run(qsreg, ""));
  checkRegistered("qsreg with arguments", run(qsreg, " /u x y"));
  CHECK("qsreg copied nothing", readFile(ime) == module + "v2");
  return checkResult("installtest");
}
