// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sharedsection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/paths.h"

namespace {

constexpr size_t kPage = 4096;

// How long a loader waits for another one that is starting the section
// from zeros, which takes it microseconds: one that is stopped or hung there
// must not hang every later loader.
constexpr int kWaitMilliseconds = 2000;

// A directory of the user's own, not a symbolic link, closed to others;
// with exact, of mode 0700.
bool isPrivateDirectory(const char* path, bool exact = true) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (exact ? (st.st_mode & 0777) == 0700 : (st.st_mode & 077) == 0);
}

// Makes path (mode 0700 when new) and tells whether it is private.
bool makePrivateDirectory(const char* path) {
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  return isPrivateDirectory(path);
}

// Whether an snprintf into size bytes wrote n characters without cutting.
bool fits(int n, size_t size) { return n >= 0 && static_cast<size_t>(n) < size; }

// The user's own cache folder, $XDG_CACHE_HOME or ~/.cache, made when
// missing; false when there is no home to put it in.
bool cacheDirectory(char* buffer, size_t size) {
  const std::string cache = userFolder("XDG_CACHE_HOME", ".cache");
  if (cache.empty() || !fits(std::snprintf(buffer, size, "%s", cache.c_str()), size)) return false;
  return mkdir(buffer, 0700) == 0 || errno == EEXIST;
}

// Writes the directory of the section files into buffer; false when none.
// The runtime directory first; else qisong-UID in $TMPDIR or /tmp, but only
// while it is private to the user (another user may have made it first, and
// following it would split the flag between this user's processes); else
// qisong under the user's own cache folder.
bool sectionDirectory(char* buffer, size_t size) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && isPrivateDirectory(runtime, false))
    return fits(std::snprintf(buffer, size, "%s", runtime), size);
  const char* temporary = std::getenv("TMPDIR");
  if (!temporary || temporary[0] != '/') temporary = "/tmp";
  if (fits(std::snprintf(buffer, size, "%s/qisong-%u", temporary, static_cast<unsigned>(geteuid())),
           size) &&
      makePrivateDirectory(buffer))
    return true;
  char cache[4096];
  return cacheDirectory(cache, sizeof cache) &&
         fits(std::snprintf(buffer, size, "%s/qisong", cache), size) &&
         makePrivateDirectory(buffer);
}

// Takes the lock of type on the file's first byte; with wait, waits up to
// kWaitMilliseconds for a holder of a conflicting lock to give it up.
bool lock(int fd, short type, bool wait) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = 0;
  region.l_len = 1;
  for (int waited = 0;; ++waited) {
    if (fcntl(fd, F_OFD_SETLK, &region) == 0) return true;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EACCES) || !wait || waited >= kWaitMilliseconds) return false;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// Gives the page its blocks on the disk now: a page that is only a hole
// would be allocated on the first store through the mapping, and on a full
// file system that store is a SIGBUS.
bool reservePage(int fd) {
  int result;
  do {
    result = posix_fallocate(fd, 0, kPage);
  } while (result == EINTR);
  return result == 0;
}

// Opens the section file, checking that it is the user's own regular file.
int openSection(const char* name) {
  char dir[4096];
  if (!sectionDirectory(dir, sizeof dir)) return -1;
  const int dirfd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirfd < 0) return -1;
  const int fd = openat(dirfd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  close(dirfd);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

SharedSection privateSection(size_t size) {
  SharedSection section;
  section.data = std::calloc(1, size ? size : 1);
  return section;
}

}  // namespace

const char* sharedSectionPath(const char* name, char* buffer, size_t size) {
  char dir[4096];
  if (!sectionDirectory(dir, sizeof dir) ||
      !fits(std::snprintf(buffer, size, "%s/%s", dir, name), size))
    buffer[0] = '\0';
  return buffer;
}

SharedSection mapSharedSection(const char* name, size_t size) {
  if (size == 0 || size > kPage) return privateSection(size);
  const int fd = openSection(name);
  if (fd < 0) return privateSection(size);

  // Alone with the file (no other process holds it): start from zeros, then
  // hold it shared like everyone else. Otherwise join the others.
  bool ready = false;
  if (lock(fd, F_WRLCK, false)) {
    ready = ftruncate(fd, 0) == 0 && reservePage(fd) && lock(fd, F_RDLCK, false);
  } else {
    // The page is reserved again in case the file was made by a loader
    // that did not reserve it; blocks already there are kept as they are.
    struct stat st;
    ready = lock(fd, F_RDLCK, true) && fstat(fd, &st) == 0 &&
            st.st_size >= static_cast<off_t>(kPage) && reservePage(fd);
  }
  void* data = ready ? mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (data == MAP_FAILED) {
    close(fd);
    return privateSection(size);
  }
  SharedSection section;
  section.data = data;
  section.shared = true;
  section.handle = fd;
  return section;
}

void unmapSharedSection(SharedSection& section) {
  if (section.shared) {
    munmap(section.data, kPage);
    close(section.handle);  // drops the lock
  } else {
    std::free(section.data);
  }
  section = SharedSection{};
}
