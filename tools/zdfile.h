// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a .zd dictionary named on a command line, as zddump and zdlookup
// both do, so that both say the same of the same file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "builder/zdformat.h"

// Reads the dictionary name ("-" reads in). The header is checked before
// the rest is read, and a regular file whose length disagrees with it is
// refused unread; then every size, length and byte is checked, and no key
// may hold a NUL byte. Returns "" with the bytes and their view, or what to
// print on standard error behind the tool's name ("error: NAME: ..."); the
// exit status is then kExitBadDictionary.
std::string readDictionary(const std::string& name, std::FILE* in,
                           std::vector<unsigned char>* bytes, ZdFileView* view);
