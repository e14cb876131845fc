// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/filebytes.h"

#include <cerrno>

#include "platform/files.h"

int readFileBytes(const char* path, size_t maxBytes, std::string* bytes) {
  bytes->clear();
  errno = 0;
  const HFILE file = _lopen(path, OF_READ);
  if (file == HFILE_ERROR) return errno ? errno : EIO;
  char buffer[65536];
  int failure = 0;
  // One byte more than the limit tells a file too large from one that
  // fits exactly: a part of a file must never pass for the whole.
  while (bytes->size() <= maxBytes) {
    const size_t room = maxBytes + 1 - bytes->size();
    const int n = _lread(
        file, buffer,
        room < sizeof buffer ? static_cast<unsigned>(room) : static_cast<unsigned>(sizeof buffer));
    if (n == 0) break;
    if (n < 0) {
      failure = errno ? errno : EIO;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
  _lclose(file);
  if (!failure && bytes->size() > maxBytes) failure = EFBIG;
  if (failure) bytes->clear();
  return failure;
}
