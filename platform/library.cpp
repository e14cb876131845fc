// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "elf/elfcheck.h"
#include "platform/exports.h"
#include "platform/paths.h"
#include "platform/safepath.h"
#include "platform/wholefile.h"

namespace {

using DllMainFunction = int (*)(HMODULE, unsigned, void*);
using Phdr = ElfW(Phdr);

// The ELF checks read the whole file; no library of this system comes
// near this size.
constexpr off_t kMaxLibraryBytes = off_t{256} << 20;

// The bytes of path when it is a regular file of a library's size. Never
// blocks on a FIFO.
bool readLibraryFile(const std::string& path, std::string* bytes) {
  std::vector<unsigned char> read;
  FileStamp stamp;
  if (!readWholeFile(path, kMaxLibraryBytes, &read, &stamp).empty()) return false;
  bytes->assign(read.begin(), read.end());
  return true;
}

// Whether path is a regular file that the dynamic loader can map and set up
// without faulting.
bool isLoadableLibrary(const std::string& path) {
  std::string bytes;
  return readLibraryFile(path, &bytes) && isLoadableElf(bytes);
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string programDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return directoryOf(std::string(buffer, static_cast<size_t>(n)));
}

// The places a bare name is looked for, safest first: where the program
// itself and the system's own libraries lie before the current directory,
// which may be anyone's.
std::vector<std::string> searchDirectories() {
  std::vector<std::string> dirs;
  if (std::string program = programDirectory(); !program.empty()) dirs.push_back(program);
  if (const std::string system = systemDirectory(); !system.empty())
    dirs.push_back(hostPath(system.c_str()));
  dirs.push_back(".");
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    size_t start = 0;
    for (;;) {
      const size_t colon = all.find(':', start);
      const std::string dir = all.substr(start, colon - start);
      if (!dir.empty()) dirs.push_back(dir);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  return dirs;
}

bool isBareName(const char* name) {
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strchr(name, ':');
}

// The loaded image of a module: its loadable segments in memory.
struct MappedRange {
  uintptr_t start, end;
  unsigned flags;
};

std::vector<MappedRange> mappedRanges(HMODULE module) {
  struct Search {
    const link_map* map;
    std::vector<MappedRange> ranges;
  } search{nullptr, {}};
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
  search.map = map;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_addr != s->map->l_addr || !info->dlpi_name || !s->map->l_name ||
            std::strcmp(info->dlpi_name, s->map->l_name) != 0)
          return 0;
        for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
          const Phdr& p = info->dlpi_phdr[i];
          if (p.p_type == PT_LOAD)
            s->ranges.push_back(
                {info->dlpi_addr + p.p_vaddr, info->dlpi_addr + p.p_vaddr + p.p_memsz, p.p_flags});
        }
        return 1;
      },
      &search);
  return search.ranges;
}

// Whether [address, address + length) lies in one readable segment of the
// image (with flags, in one that has them too).
bool mapped(const std::vector<MappedRange>& ranges, const void* address, uintptr_t length,
            unsigned flags = PF_R) {
  const auto start = reinterpret_cast<uintptr_t>(address);
  for (const MappedRange& r : ranges)
    if ((r.flags & flags) == flags && start >= r.start && start <= r.end && length <= r.end - start)
      return true;
  return false;
}

bool mappedString(const std::vector<MappedRange>& ranges, const char* text) {
  const auto start = reinterpret_cast<uintptr_t>(text);
  for (const MappedRange& r : ranges)
    if ((r.flags & PF_R) && start >= r.start && start < r.end)
      return std::memchr(text, 0, r.end - start);
  return false;
}

// Whether address is where a visible symbol of the module itself begins:
// every export is one, and an address off by any amount is none.
bool isSymbolOf(HMODULE module, const std::vector<MappedRange>& ranges, void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  return mapped(ranges, address, 1, 0) && dladdr(address, &info) && info.dli_saddr == address &&
         dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && info.dli_fname && map->l_name &&
         std::strcmp(info.dli_fname, map->l_name) == 0;
}

// The module's export directory when it and everything it points at lie
// inside the module's own image: a directory that claims more entries than
// the image holds, or points outside it, is no directory.
const ExportDirectory* directoryOf(HMODULE module, const std::vector<MappedRange>& ranges) {
  const auto* directory =
      static_cast<const ExportDirectory*>(dlsym(module, kExportDirectorySymbol));
  if (!directory || !mapped(ranges, directory, sizeof *directory) ||
      reinterpret_cast<uintptr_t>(directory->entries) % alignof(ExportEntry) ||
      directory->count > UINTPTR_MAX / sizeof(ExportEntry) ||
      !mapped(ranges, directory->entries, directory->count * sizeof(ExportEntry)))
    return nullptr;
  for (unsigned i = 0; i < directory->count; ++i) {
    const ExportEntry& entry = directory->entries[i];
    if ((entry.name && !mappedString(ranges, entry.name)) ||
        !isSymbolOf(module, ranges, entry.address))
      return nullptr;
  }
  return directory;
}

DllMainFunction dllMainOf(HMODULE module) {
  void* symbol = dlsym(module, "DllMain");
  return symbol && mapped(mappedRanges(module), symbol, 1, PF_X)
             ? reinterpret_cast<DllMainFunction>(symbol)
             : nullptr;
}

// Loads one file; null when it is no loadable library or DllMain refuses,
// and when another user could have put it there or could change it: its
// code would run as this user (a shared drive's install directory is
// searched as the current directory).
HMODULE loadFile(const std::string& path) {
  if (!isSafeFromOtherUsers(path) || !isLoadableLibrary(path)) return nullptr;
  // dlopen of a bare file name would search the system's library path.
  const std::string openable = path.find('/') == std::string::npos ? "./" + path : path;
  HMODULE module = dlopen(openable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  if (DllMainFunction dllMain = dllMainOf(module);
      dllMain && !dllMain(module, DLL_PROCESS_ATTACH, nullptr)) {
    dlclose(module);
    return nullptr;
  }
  return module;
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
  if (!name || !*name) return nullptr;
  if (!isBareName(name)) return loadFile(hostPath(name));
  // A file of that name that does not load does not end the search.
  for (const std::string& dir : searchDirectories())
    if (HMODULE module = loadFile(dir + "/" + name)) return module;
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  const auto value = reinterpret_cast<uintptr_t>(name);
  const std::vector<MappedRange> ranges = mappedRanges(module);
  const ExportDirectory* directory = directoryOf(module, ranges);
  if (value < 0x10000) {
    if (!directory) return nullptr;
    for (unsigned i = 0; i < directory->count; ++i)
      if (directory->entries[i].ordinal == value)
        return reinterpret_cast<FARPROC>(directory->entries[i].address);
    return nullptr;
  }
  if (!directory) {
    // A library without a directory of its own is searched by plain symbol
    // name; one whose own directory lies exports nothing.
    if (const void* own = dlsym(module, kExportDirectorySymbol); own && mapped(ranges, own, 1, 0))
      return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, name));
  }
  for (unsigned i = 0; i < directory->count; ++i)
    if (directory->entries[i].name && std::strcmp(directory->entries[i].name, name) == 0)
      return reinterpret_cast<FARPROC>(directory->entries[i].address);
  return nullptr;
}

bool libraryDefinesFunction(const std::string& path, const char* name) {
  std::string bytes;
  return name && readLibraryFile(path, &bytes) && elfDefinesFunction(bytes, name);
}

bool FreeLibrary(HMODULE module) {
  if (!module) return false;
  if (DllMainFunction dllMain = dllMainOf(module)) dllMain(module, DLL_PROCESS_DETACH, nullptr);
  return dlclose(module) == 0;
}
