// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

FileStamp stampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<unsigned long long>(st.st_size);
  // Seconds and nanoseconds join in one number: 5 s and 7 ns give 5000000007.
  stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace

bool fileStampOf(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *stamp = stampOf(st);
  return true;
}

std::string readWholeFile(const std::string& path, size_t maxBytes,
                          std::vector<unsigned char>* bytes, FileStamp* stamp) {
  bytes->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat before;
  std::string problem;
  if (fstat(fd, &before) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(before.st_mode)) {
    problem = S_ISDIR(before.st_mode) ? "a directory, not a file" : "not a regular file";
  } else if (static_cast<unsigned long long>(before.st_size) > maxBytes) {
    problem = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
  } else {
    // One byte more than the file claims, to notice that it grew.
    bytes->resize(static_cast<size_t>(before.st_size) + 1);
    // A 10-byte file gets an 11-byte buffer: end of file at 10 is right, a full 11 means growth.
    size_t got = 0;
    while (problem.empty()) {
      const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = std::strerror(errno);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (got == bytes->size()) break;
    }
    struct stat after;
    // The stamps catch a rewrite that kept the length.
    if (problem.empty() && (got != static_cast<size_t>(before.st_size) || fstat(fd, &after) != 0 ||
                            !(stampOf(after) == stampOf(before))))
      problem = "the file changed while it was read";
    bytes->resize(got);
  }
  close(fd);
  if (!problem.empty()) {
    // A partial read is never handed out; *stamp stays untouched.
    bytes->clear();
    return problem;
  }
  *stamp = stampOf(before);
  return {};
}
