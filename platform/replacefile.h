// SPDX-License-Identifier: LGPL-2.1-or-later
// Writing a file whole: the one routine behind Save, the dictionary writer,
// CopyFileA and the input-method registry.
//
// A reader never sees half a file and a failure never costs the old one:
// the new content goes to a temporary file in the target's directory (an
// unnamed O_TMPFILE where the file system has one, else a fresh O_EXCL name
// whose descriptor is kept, never reopened by name), is flushed to the disk
// and then renamed over the target. The replaced file's mode, and its owner
// where permitted, are kept. Where a rename would lose something (other
// hard links, a directory the user may not write while the file itself is
// writable, a device) the content is staged in memory first and then
// written in place, so a failing writer still leaves the target untouched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

// What stands at the target before it is replaced.
struct ExistingFile {
  int fd;          // open for reading on a readable regular file, else -1
  bool regular;    // a regular file (else a device)
  long long size;  // its length in bytes
};

struct ReplaceOptions {
  // Replace the file that a symbolic link names (Save, the dictionary), but
  // only through a link of the user's own or root's: another user's link is
  // itself replaced by the new file (or, where the folder's sticky bit
  // forbids that, the call fails), and never followed. The registry asks for
  // false and then refuses any link.
  bool followLinks = true;
  // A link at the target is itself replaced by the new file, whoever's it
  // is, and never followed: for a file the program keeps for itself, where
  // what a link names is never its to write. On Windows such a link is
  // refused.
  bool replaceLinks = false;
  // Asked before anything is written when the target exists. Returning
  // false ends the call (errno as the check left it, else EEXIST) with the
  // target untouched. Without a check any regular file or device may be
  // replaced; a directory, FIFO or socket never is.
  std::function<bool(const ExistingFile& existing)> acceptExisting;
  // Mode of the new file; 0 means the replaced file's mode, or 0666 less the
  // umask for a new one.
  mode_t mode = 0;
  // Whether the file may be rewritten in place where a rename would lose
  // something. Code that running programs may have mapped (a library, an
  // input-method module) must never change under them: it is always
  // renamed over, breaking other hard links, and a device or a directory
  // the user may not write fails the call.
  bool inPlace = true;
};

// Writes the whole new content of path (Windows-shaped or a host path)
// through write, which gets a descriptor open for writing at offset 0 and
// returns false to give up. Returns true when every byte reached the disk
// and the file is in place; false with errno set otherwise, the target then
// as it was and no temporary file left behind. On Windows the descriptor
// is a file handle of the _lopen family.
bool replaceFile(const char* path, const std::function<bool(int fd)>& write,
                 const ReplaceOptions& options = {});

// Whether unnamed O_TMPFILE files are tried first (the default). Tests turn
// it off to take the path of file systems without them.
void useUnnamedTemporaries(bool use);

// Writes all count bytes to fd, retrying short writes. Returns false with
// errno set when the system stopped part way.
bool writeAllBytes(int fd, const void* bytes, size_t count);
