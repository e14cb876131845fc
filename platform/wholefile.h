// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a file whole, for readers that live inside a long-running
// process (the input method's daemon): never blocking, never mapping, and
// telling one state of a file from another without reading it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What tells one state of a file from another: a rename over it, a rewrite
// in place or a change of length all give another stamp.
struct FileStamp {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  unsigned long long size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a host path names (links followed). Returns false
// with errno set when there is none.
bool fileStampOf(const std::string& path, FileStamp* stamp);

// Reads the regular file at a host path whole into bytes. It is read, not
// mapped: a writer that truncates the file in place would turn a mapping's
// pages into SIGBUS. A FIFO cannot stall the open. Returns "" and the stamp
// of what was read, or why nothing was: no such file, not a regular file,
// over maxBytes, a read error, or a file that changed while it was read.
std::string readWholeFile(const std::string& path, size_t maxBytes,
                          std::vector<unsigned char>* bytes, FileStamp* stamp);
