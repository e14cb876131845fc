#include "platform/sharedsection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPage = 4096;

// A directory of the user's own, not a symbolic link, closed to others.
bool isPrivateDirectory(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// Writes the directory of the section files into buffer; false when none.
bool sectionDirectory(char* buffer, size_t size) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && isPrivateDirectory(runtime)) {
    return static_cast<size_t>(std::snprintf(buffer, size, "%s", runtime)) < size;
  }
  const char* temporary = std::getenv("TMPDIR");
  if (!temporary || temporary[0] != '/') temporary = "/tmp";
  if (static_cast<size_t>(std::snprintf(buffer, size, "%s/qisong-%u", temporary,
                                        static_cast<unsigned>(geteuid()))) >= size)
    return false;
  if (mkdir(buffer, 0700) != 0 && errno != EEXIST) return false;
  return isPrivateDirectory(buffer);
}

bool lock(int fd, short type, bool wait) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = 0;
  region.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region) == 0) return true;
    if (errno != EINTR) return false;
  }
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

const char* SharedSectionPath(const char* name, char* buffer, size_t size) {
  char dir[4096];
  if (!sectionDirectory(dir, sizeof dir) ||
      static_cast<size_t>(std::snprintf(buffer, size, "%s/%s", dir, name)) >= size)
    buffer[0] = '\0';
  return buffer;
}

SharedSection MapSharedSection(const char* name, size_t size) {
  if (size == 0 || size > kPage) return privateSection(size);
  const int fd = openSection(name);
  if (fd < 0) return privateSection(size);

  // Alone with the file (no other process holds it): start from zeros, then
  // hold it shared like everyone else. Otherwise join the others.
  bool ready = false;
  if (lock(fd, F_WRLCK, false)) {
    ready = ftruncate(fd, 0) == 0 && ftruncate(fd, kPage) == 0 && lock(fd, F_RDLCK, false);
  } else {
    struct stat st;
    ready = lock(fd, F_RDLCK, true) && fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kPage);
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

void UnmapSharedSection(SharedSection& section) {
  if (section.shared) {
    munmap(section.data, kPage);
    close(section.handle);  // drops the lock
  } else {
    std::free(section.data);
  }
  section = SharedSection{};
}
