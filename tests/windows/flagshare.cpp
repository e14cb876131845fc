// SPDX-License-Identifier: LGPL-2.1-or-later
// Two processes share qs32zd.dll's flag through ordinals 1 and 2, and a
// process that loads it after every holder let go of it reads 0.
//
//   flagshare DLL               the whole test (spawns the peers below)
//   flagshare DLL peer EXPECT SET   loads, checks EXPECT, stores SET
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/windows/support.h"

namespace {

using IsChanged = int32_t(WINAPI*)();
using SetChanged = int32_t(WINAPI*)(int32_t);

struct Flag {
  HMODULE module = nullptr;
  IsChanged is = nullptr;
  SetChanged set = nullptr;
};

// An export as the function type it has; the plain procedure type in
// between keeps the compiler from warning about the cast.
template <class Function>
Function bind(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

Flag load(const std::string& dll) {
  Flag flag;
  flag.module = LoadLibraryA(dll.c_str());
  CHECK("load " + dll, flag.module != nullptr);
  if (!flag.module) return flag;
  flag.is = bind<IsChanged>(flag.module, MAKEINTRESOURCEA(1));
  flag.set = bind<SetChanged>(flag.module, MAKEINTRESOURCEA(2));
  CHECK("ordinal 1", flag.is != nullptr);
  CHECK("ordinal 2", flag.set != nullptr);
  return flag;
}

// Runs this program again with the arguments; returns its exit code.
DWORD runPeer(const std::string& arguments) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = "\"";
  command.append(self).append("\" ").append(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return 99;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 98;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The library's image: its export directory names it "qs32zd.dll" and
// holds exactly the two exports from ordinal 1, and the flag's section
// "shared" is 4 bytes of initialized data, readable, writable and shared.
void checkImage(HMODULE module) {
  const auto base = reinterpret_cast<const BYTE*>(module);
  const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  CHECK("module name",
        std::string(reinterpret_cast<const char*>(base + exports->Name)) == "qs32zd.dll");
  CHECK("ordinal base 1", exports->Base == 1);
  CHECK("two exports", exports->NumberOfFunctions == 2 && exports->NumberOfNames == 2);

  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  const IMAGE_SECTION_HEADER* shared = nullptr;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
    if (std::string(reinterpret_cast<const char*>(section->Name), 6) == "shared" &&
        section->Name[6] == 0)
      shared = section;
  CHECK("a section \"shared\"", shared != nullptr);
  if (!shared) return;
  const DWORD wanted = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE |
                       IMAGE_SCN_MEM_SHARED;
  CHECK("section flags", (shared->Characteristics & wanted) == wanted);
  CHECK("section of 4 bytes", shared->Misc.VirtualSize == 4);
}

int peer(const std::string& dll, int32_t expect, int32_t store) {
  const Flag flag = load(dll);
  if (!flag.is || !flag.set) return checkResult("flagshare peer");
  CHECK("peer reads what the first process stored", flag.is() == expect);
  CHECK("peer stores", flag.set(store) == store);
  FreeLibrary(flag.module);
  return checkResult("flagshare peer");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dll = windowsPath(argv[1]);
  if (argc == 5 && std::string(argv[2]) == "peer")
    return peer(dll, static_cast<int32_t>(std::strtol(argv[3], nullptr, 0)),
                static_cast<int32_t>(std::strtol(argv[4], nullptr, 0)));

  const Flag flag = load(dll);
  if (!flag.is || !flag.set) return checkResult("flagshare");
  checkImage(flag.module);
  // The decorated names are the same two functions.
  CHECK("export _isZDchanged@0", bind<IsChanged>(flag.module, "_isZDchanged@0") == flag.is);
  CHECK("export _setZDchanged@4", bind<SetChanged>(flag.module, "_setZDchanged@4") == flag.set);
  CHECK("no ordinal 3", GetProcAddress(flag.module, MAKEINTRESOURCEA(3)) == nullptr);

  CHECK("first load reads 0", flag.is() == 0);
  CHECK("set returns the value", flag.set(1) == 1);
  CHECK("read twice, the same", flag.is() == 1 && flag.is() == 1);
  // Another process sees the 1 and stores a value of all 32 bits.
  CHECK("peer process", runPeer("\"" + dll + "\" peer 1 -2023406815") == 0);
  CHECK("this process sees the peer's value", flag.is() == static_cast<int32_t>(0x87654321));
  CHECK("set 0x7fffffff", flag.set(0x7fffffff) == 0x7fffffff && flag.is() == 0x7fffffff);
  FreeLibrary(flag.module);

  // Nobody holds the library now: the next load starts from 0.
  CHECK("a later process reads 0", runPeer("\"" + dll + "\" peer 0 5") == 0);
  return checkResult("flagshare");
}
