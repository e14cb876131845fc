// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "platform/replacefile.h"

namespace {

// fd 0 would read as "no file" to the callers, so it is moved out of the way.
int avoidZero(int fd) {
  if (fd != 0) return fd;
  // Takes the lowest free descriptor from 1 up. Descriptor 0 is closed even if this fails, and the
  // -1 then becomes HFILE_ERROR in the callers.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  const int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

int accessFlags(int mode) {
  // Only the low two bits choose the access: 0x12 & 3 is 2, so read and write. The value 3 falls
  // to read-only.
  switch (mode & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
  }
}

}  // namespace

HFILE _lopen(const char* path, int mode) {
  if (!path || !*path) return HFILE_ERROR;
  const std::string host = hostPath(path);
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below anyway.
  int fd = open(host.c_str(), accessFlags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return HFILE_ERROR;
  struct stat st;
  // The check is made on the open descriptor, not the path, so the file tested is the file used.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return HFILE_ERROR;
  }
  // Non-blocking mode was wanted for the open alone; the other status flags stay as they were.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd = avoidZero(fd);
  return fd < 0 ? HFILE_ERROR : fd;
}

HFILE _lcreat(const char* path, int attributes) {
  if (!path || !*path) return HFILE_ERROR;
  const std::string host = hostPath(path);
  // The mode counts only when the file is created, and the umask still trims it. This descriptor
  // can write even to a new 0444 file.
  const mode_t mode = (attributes & 1) ? 0444 : 0666;
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return HFILE_ERROR;
  fd = avoidZero(fd);
  return fd < 0 ? HFILE_ERROR : fd;
}

int _lread(HFILE file, void* buffer, unsigned count) {
  // The result is an int whose negative values mean failure, so a larger count is cut to fit.
  if (count > INT_MAX) count = INT_MAX;
  for (;;) {
    const ssize_t n = read(file, buffer, count);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return HFILE_ERROR;
  }
}

int _lwrite(HFILE file, const void* buffer, unsigned count) {
  if (count > INT_MAX) count = INT_MAX;
  const char* bytes = static_cast<const char*>(buffer);
  unsigned done = 0;
  while (done < count) {
    const ssize_t n = write(file, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<unsigned>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // An error after some progress reports the progress: 4096 of 10000 bytes written before the
      // disk fills returns 4096. A zero count returns 0 without calling write.
      if (done == 0) return HFILE_ERROR;
      break;
    }
  }
  return static_cast<int>(done);
}

HFILE _lclose(HFILE file) { return close(file) == 0 ? 0 : HFILE_ERROR; }

bool FlushFileBuffers(HFILE file) { return fsync(file) == 0; }

void StartWriteback(HFILE file) {
#ifdef SYNC_FILE_RANGE_WRITE
  // Offset 0 with length 0 means the whole file. The result is ignored because this is only a head
  // start: durability still needs FlushFileBuffers.
  sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

bool fileIdentity(HFILE file, FileIdentity* identity) {
  struct stat st;
  if (fstat(file, &st) != 0) return false;
  identity->device = st.st_dev;
  identity->inode = st.st_ino;
  return true;
}

bool MoveFileExA(const char* from, const char* to, unsigned flags) {
  if (!from || !to || !*from || !*to) return false;
  const std::string hostFrom = hostPath(from);
  const std::string hostTo = hostPath(to);
  if (flags & MOVEFILE_REPLACE_EXISTING) return rename(hostFrom.c_str(), hostTo.c_str()) == 0;
  // Without replacing: link then unlink, which fails when the target exists.
  if (link(hostFrom.c_str(), hostTo.c_str()) != 0) return false;
  // The new name exists before the old one goes, so an interruption leaves the file under both
  // names, never under none.
  unlink(hostFrom.c_str());
  return true;
}

bool DeleteFileA(const char* path) {
  if (!path || !*path) return false;
  return unlink(hostPath(path).c_str()) == 0;
}

bool CopyFileA(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  const int source = open(hostPath(from).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (source < 0) return false;
  struct stat st;
  if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(source);
    errno = EINVAL;
    return false;
  }
  ReplaceOptions options;
  // Keeps the permission, set-id and sticky bits and drops the file type that st_mode also holds.
  options.mode = st.st_mode & 07777;
  // What is copied are programs' modules, which running programs may have
  // mapped: never rewritten in place.
  options.inPlace = false;
  if (failIfExists) {
    options.acceptExisting = [](const ExistingFile&) {
      errno = EEXIST;
      return false;
    };
  }
  const bool ok = replaceFile(
      to,
      [&](int target) {
        char buffer[1 << 16];
        for (;;) {
          const int got = _lread(source, buffer, sizeof buffer);
          // Zero is the end of the file and counts as success; a negative result makes the copy
          // fail.
          if (got <= 0) return got == 0;
          if (!writeAllBytes(target, buffer, static_cast<size_t>(got))) return false;
        }
      },
      options);
  // Closing the source could overwrite the errno that explains a failed copy.
  const int reason = errno;
  close(source);
  errno = reason;
  return ok;
}
