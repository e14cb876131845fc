// SPDX-License-Identifier: LGPL-2.1-or-later
// Run-time loading of shared libraries, as LoadLibraryA, GetProcAddress and
// FreeLibrary do on Windows.
#pragma once

#include <string>

using HMODULE = void*;
using FARPROC = void (*)();

constexpr unsigned DLL_PROCESS_DETACH = 0;
constexpr unsigned DLL_PROCESS_ATTACH = 1;

// Loads a library. A name with a path in it (Windows-shaped or a host path)
// is loaded from there; a bare name is looked for in the program's
// directory, the system directory, the current directory and the
// directories of PATH, in that order, and the first file there that loads
// is loaded (one that does not load does not end the search).
// Before the system's loader sees a file it is read and checked: a regular
// file, an ELF shared object of this machine and word size whose headers,
// segments, dynamic section, symbol, hash and version tables, relocations
// and initialisation functions all lie inside the file and its image; a cut
// or damaged copy is refused. A library's DllMain, when it has one, is
// called with DLL_PROCESS_ATTACH; a zero answer unloads it again. Returns
// null when nothing was found, the file is no loadable library, or DllMain
// refused. Damage that leaves a well-formed library doing something else
// (changed code, a symbol bound to another function) is not detected.
HMODULE LoadLibraryA(const char* name);

// An export of a loaded library: by ordinal when name is a value below
// 0x10000, else by its exact name, both through the library's export
// directory (platform/exports.h); a library without one is searched by
// plain symbol name and has no ordinals. A directory that does not lie whole
// inside the library's mapped image, or whose entries do not name the start
// of one of its visible symbols, counts as a lie: the library then exports
// nothing. Returns null when there is no such export.
FARPROC GetProcAddress(HMODULE module, const char* name);

// Calls DllMain with DLL_PROCESS_DETACH and unloads. Returns false for a
// null or unknown handle.
bool FreeLibrary(HMODULE module);

// Whether the file at path (a host path) passes the checks LoadLibraryA
// makes before it loads a library, and defines a visible function of that
// name in its dynamic symbol table. The file is only read: nothing of it is
// loaded or run.
bool libraryDefinesFunction(const std::string& path, const char* name);

// The ordinal form of GetProcAddress's name argument.
inline const char* MAKEINTRESOURCEA(unsigned ordinal) {
  return reinterpret_cast<const char*>(static_cast<unsigned long>(ordinal));
}
