// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading the .zd dictionary format (see zd-format.md beside it): the
// reader that zddump and the input method share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/memory.h"

struct ZdEntryView {
  const unsigned char* key;
  size_t keyLength;
  const unsigned char* output;
  size_t outputLength;
};

struct ZdFileView {
  unsigned char magic[4];
  int count;
  int areaSize;
  // Scratch of a size with the file's, kept out of the heap (memory.h).
  std::vector<ZdEntryView, PageAllocator<ZdEntryView>> entries;
};

// Checks every size word, length and byte of a whole .zd file. Returns an
// empty string when it is well formed (and fills view), else what is wrong
// and at which offset.
std::string parseZd(const unsigned char* bytes, size_t size, ZdFileView* view);
