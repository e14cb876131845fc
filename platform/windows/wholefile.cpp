// SPDX-License-Identifier: LGPL-2.1-or-later
// A file read whole on Windows, through the _lopen family, which refuses
// consoles, pipes and devices.
#include "platform/wholefile.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/windows/win32.h"

namespace {

// Judges a read by two stamps taken through one open handle, so a path replaced meanwhile cannot
// mix two files. readWholeFile stamps, reads, stamps again, and hands out the first stamp when
// both agree; on failure the caller gets a text, no bytes and an untouched stamp. fileStampOf
// takes the same stamp without reading.
bool stampOf(HFILE file, FileStamp* stamp) {
  long long written = 0;
  if (!win32::fileStamp(file, &stamp->device, &stamp->inode, &stamp->size, &written)) return false;
  stamp->mtimeNs = written * 100;
  return true;
}

}  // namespace

bool fileStampOf(const std::string& path, FileStamp* stamp) {
  const HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  const bool known = stampOf(file, stamp);
  _lclose(file);
  return known;
}

std::string readWholeFile(const std::string& path, size_t maxBytes,
                          std::vector<unsigned char>* bytes, FileStamp* stamp) {
  bytes->clear();
  errno = 0;
  const HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return errno ? std::strerror(errno) : "cannot be opened";
  FileStamp before;
  std::string problem;
  if (!stampOf(file, &before)) {
    problem = std::strerror(errno);
  } else if (before.size > maxBytes) {
    problem = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
  } else {
    // One byte more than the file claims, to notice that it grew.
    bytes->resize(static_cast<size_t>(before.size) + 1);
    size_t got = 0;
    while (got < bytes->size()) {
      const int n = _lread(file, bytes->data() + got, static_cast<unsigned>(bytes->size() - got));
      if (n == HFILE_ERROR) problem = std::strerror(errno);
      // Zero is the end of the file and, with the spare byte in the buffer, the usual way out; a
      // short read goes round again.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    FileStamp after;
    // A 10-byte file gets room for 11: 11 read means it grew, 9 that it shrank.
    if (problem.empty() && (got != before.size || !stampOf(file, &after) || !(after == before)))
      problem = "the file changed while it was read";
    bytes->resize(got);
  }
  _lclose(file);
  if (!problem.empty()) {
    bytes->clear();
    return problem;
  }
  *stamp = before;
  return {};
}
