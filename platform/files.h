// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows file calls of the _lopen family, over POSIX file descriptors.
//
// Every path is Windows-shaped and goes through hostPath. A handle is never 0,
// so 0 can mean "no file" to callers; HFILE_ERROR (-1) is the failure value.
#pragma once

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

constexpr int OF_READ = 0;
constexpr int OF_WRITE = 1;
constexpr int OF_READWRITE = 2;

// Opens an existing regular file (mode OF_READ, OF_WRITE or OF_READWRITE).
// Directories, FIFOs and devices are refused, and opening never blocks.
// Returns the handle or HFILE_ERROR.
HFILE _lopen(const char* path, int mode);

// Creates a file, or empties an existing one, and opens it for writing.
// Attribute bit 1 (read-only) makes a new file read-only. Returns the handle
// or HFILE_ERROR.
HFILE _lcreat(const char* path, int attributes);

// Reads up to count bytes. Returns the number read (0 at the end of the file)
// or HFILE_ERROR.
int _lread(HFILE file, void* buffer, unsigned count);

// Writes count bytes, retrying short writes. Returns the number written, which
// is less than count only when the system stopped part way (a full disk), or
// HFILE_ERROR when nothing could be written.
int _lwrite(HFILE file, const void* buffer, unsigned count);

// Closes the handle. Returns 0, or HFILE_ERROR for a bad handle.
HFILE _lclose(HFILE file);

// Forces the file's data to the disk. Returns false when that fails.
bool FlushFileBuffers(HFILE file);
// Asks the system to begin writing what the file holds so far to the disk
// and returns at once, so that a later FlushFileBuffers has less left to
// wait for. Does nothing where the system has no such request.
void StartWriteback(HFILE file);

// Identity of an open file, to tell whether two handles name one file.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Returns false for a bad handle.
bool fileIdentity(HFILE file, FileIdentity* identity);

constexpr unsigned MOVEFILE_REPLACE_EXISTING = 1;

// Renames a file; an existing target is replaced in one step only with
// MOVEFILE_REPLACE_EXISTING. Returns false on failure, target untouched.
bool MoveFileExA(const char* from, const char* to, unsigned flags);

// Removes a file. Returns false on failure.
bool DeleteFileA(const char* path);

// Writes count bytes as the whole new content of path through replaceFile
// (platform/replacefile.h): a failure never costs the old file, a symbolic
// link is followed, the replaced file's mode and links are kept. Returns
// false with errno set otherwise.
bool replaceFileWith(const char* path, const void* bytes, unsigned count);

// Copies a file whole through replaceFile, so a reader never sees half a
// file and nothing of an old target survives. The copy takes the source's
// mode bits. With failIfExists an
// existing target is left alone. Returns false when the source cannot be
// read or the target not written; the target is then untouched.
bool CopyFileA(const char* from, const char* to, bool failIfExists);
