#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exports.h"
#include "platform/paths.h"

namespace {

using DllMainFunction = int (*)(HMODULE, unsigned, void*);

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

std::vector<std::string> searchDirectories() {
  std::vector<std::string> dirs;
  if (std::string program = programDirectory(); !program.empty()) dirs.push_back(program);
  dirs.push_back(".");
  char system[1024];
  const unsigned length = GetSystemDirectoryA(system, sizeof system);
  if (length > 0 && length < sizeof system) dirs.push_back(hostPath(system));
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

std::string locate(const char* name) {
  if (!isBareName(name)) return hostPath(name);
  for (const std::string& dir : searchDirectories()) {
    const std::string candidate = dir + "/" + name;
    if (isRegularFile(candidate)) return candidate;
  }
  return {};
}

const ExportDirectory* directoryOf(HMODULE module) {
  return static_cast<const ExportDirectory*>(dlsym(module, kExportDirectorySymbol));
}

DllMainFunction dllMainOf(HMODULE module) {
  return reinterpret_cast<DllMainFunction>(dlsym(module, "DllMain"));
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
  if (!name || !*name) return nullptr;
  const std::string path = locate(name);
  if (path.empty() || !isRegularFile(path)) return nullptr;
  // dlopen of a bare file name would search the system's library path.
  const std::string openable = path.find('/') == std::string::npos ? "./" + path : path;
  HMODULE module = dlopen(openable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  if (DllMainFunction dllMain = dllMainOf(module); dllMain && !dllMain(module, DLL_PROCESS_ATTACH, nullptr)) {
    dlclose(module);
    return nullptr;
  }
  return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  const auto value = reinterpret_cast<uintptr_t>(name);
  const ExportDirectory* directory = directoryOf(module);
  if (value < 0x10000) {
    if (!directory) return nullptr;
    for (unsigned i = 0; i < directory->count; ++i)
      if (directory->entries[i].ordinal == value)
        return reinterpret_cast<FARPROC>(directory->entries[i].address);
    return nullptr;
  }
  if (!directory) return reinterpret_cast<FARPROC>(dlsym(module, name));
  for (unsigned i = 0; i < directory->count; ++i)
    if (directory->entries[i].name && std::strcmp(directory->entries[i].name, name) == 0)
      return reinterpret_cast<FARPROC>(directory->entries[i].address);
  return nullptr;
}

bool FreeLibrary(HMODULE module) {
  if (!module) return false;
  if (DllMainFunction dllMain = dllMainOf(module)) dllMain(module, DLL_PROCESS_DETACH, nullptr);
  return dlclose(module) == 0;
}
