// The input method manager's registration, as IMM32's ImmInstallIMEA does.
//
// The registry is a small text file in the system directory,
// "IMEREG.TXT": one line per input method with its keyboard-layout handle,
// its file name and its layout text. It is written through a temporary file
// and a rename, so a crash never leaves it half written; a damaged file is
// not trusted but rebuilt from nothing.
#pragma once

#include <cstdint>

using HKL = uint32_t;

// Registers the input method file imeFileName, which must lie in the system
// directory (a bare name is looked for there), under layoutText (bytes, e.g.
// Big5). Returns its keyboard-layout handle 0xE0nn0404, nn counting from 01,
// the same handle again (with the layout text updated) when that file is
// registered already; 0 when the file is not in the system directory, the
// registry cannot be written or all 255 handles are taken.
HKL ImmInstallIMEA(const char* imeFileName, const char* layoutText);

// The registry file's name inside the system directory.
constexpr const char kImeRegistryName[] = "IMEREG.TXT";
