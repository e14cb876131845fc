// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the system's files lie and what they are called: the install
// directory at the root of the system drive and the files in it and in the
// system directory. The slots' own files are in layout/slotnames.h.
#pragma once

#include "textio/chars.h"

// The install directory below the root of a drive: "C:\qisong".
constexpr const char kInstallFolder[] = "qisong";
// In the install directory: the editor's settings and the About box's
// contact lines (read when the file exists).
constexpr const char kSettingsFileName[] = "lktv4.ini";
constexpr const char kContactFileName[] = "lktv410-contact.txt";
// Copied from the install directory into the system directory: the input
// method module and the dictionary-changed flag library.
constexpr const char kImeFileName[] = "qs32.ime";
constexpr const char kFlagLibraryName[] = "qs32zd.dll";
// The layout text 青松 (two Big5 characters) the module is registered under.
constexpr const char kLayoutText[] = "\xab\x43\xaa\x51";

// The install directory on a drive, e.g. "D:\qisong".
chars installDirectory(char drive);
// A file in it, e.g. installFile('D', kSettingsFileName) is "D:\qisong\lktv4.ini".
chars installFile(char drive, const char* name);
