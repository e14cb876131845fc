// SPDX-License-Identifier: LGPL-2.1-or-later
// The bytes form of the replace routine, over either build's replaceFile.
#include "platform/files.h"
#include "platform/replacefile.h"

bool replaceFileWith(const char* path, const void* bytes, unsigned count) {
  return replaceFile(path, [&](int fd) { return writeAllBytes(fd, bytes, count); });
}
