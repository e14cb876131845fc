// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/replacefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "platform/paths.h"
#include "platform/safepath.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr size_t kRandomLetters = 6;

bool unnamedTemporaries = true;

// Keeps errno across clean-up calls that may change it.
class SavedErrno {
 public:
  SavedErrno() : value_(errno) {}
  ~SavedErrno() { errno = value_; }

 private:
  int value_;
};

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a link may be followed: only the user's own or root's, as the
// kernel's protected_symlinks rule has it for sticky folders. Another
// user's link in a folder others may write would redirect the write to any
// file the user can write.

// The file that path finally names: symbolic links followed one hop at a
// time, so that a link to a file not made yet still gives its name. Another
// user's link at path itself is not followed: *name then says that the link
// itself is to be replaced. Further on, one fails the call.
bool resolveLinks(const std::string& path, bool follow, std::string* target, bool* name) {
  std::string current = path;
  *name = false;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    if (!follow) {
      errno = ELOOP;
      return false;
    }
    if (!ownedByUserOrRoot(st)) {
      if (hop > 0) {
        errno = EACCES;
        return false;
      }
      *target = current;
      *name = true;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
    if (length < 0) return false;
    link[length] = '\0';
    current = link[0] == '/' ? std::string(link) : directoryOf(current) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// Temporary names: "." plus as much of the target's name as fits the file
// system's limit, ".~" and random letters, so that stale ones of a target
// can be told apart.
class TemporaryNames {
 public:
  TemporaryNames(const std::string& directory, const std::string& name) : directory_(directory) {
    long limit = pathconf(directory.c_str(), _PC_NAME_MAX);
    if (limit <= 0 || limit > NAME_MAX) limit = NAME_MAX;
    const size_t room = static_cast<size_t>(limit) - 3 - kRandomLetters;
    prefix_ = "." + name.substr(0, room) + ".~";
  }

  std::string next() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand generator{std::random_device{}()};
    std::string name = prefix_;
    for (size_t i = 0; i < kRandomLetters; ++i)
      name += kLetters[generator() % (sizeof kLetters - 1)];
    return directory_ + "/" + name;
  }

  // Removes temporary files of this target that nobody writes any more: a
  // writer holds a lock on its file until it is renamed, and the kernel
  // drops the lock of a killed one.
  void removeStale() const {
    DIR* dir = opendir(directory_.c_str());
    if (!dir) return;
    const size_t length = prefix_.size() + kRandomLetters;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() != length || name.compare(0, prefix_.size(), prefix_) != 0) continue;
      const std::string path = directory_ + "/" + name;
      const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) continue;
      struct stat held, named;
      if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
          flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
          named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        unlink(path.c_str());
      }
      close(fd);
    }
    closedir(dir);
  }

 private:
  std::string directory_;
  std::string prefix_;
};

bool syncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Copies the staged bytes into the target's own inode.
bool copyInto(int from, int to) {
  char buffer[1 << 16];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(from, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!writeAllBytes(to, buffer, static_cast<size_t>(got))) return false;
    offset += got;
  }
}

// For targets that a rename would lose: the content is made in memory, and
// only then does the old content go.
bool writeInPlace(const std::string& target, bool regular,
                  const std::function<bool(int fd)>& write) {
  const int stage = memfd_create("replacement", MFD_CLOEXEC);
  if (stage < 0) return false;
  if (!write(stage)) {
    SavedErrno saved;
    close(stage);
    return false;
  }
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  bool ok = fd >= 0;
  if (ok && regular) ok = ftruncate(fd, 0) == 0;
  ok = ok && copyInto(stage, fd);
  if (ok && regular) ok = fsync(fd) == 0;
  SavedErrno saved;
  if (fd >= 0 && close(fd) != 0 && ok) ok = false;
  close(stage);
  return ok;
}

// A temporary file in the directory, locked while it is written: unnamed
// where the file system allows it (then nothing is left behind whatever
// happens), else under a fresh name, which goes to *name.
int createTemporary(const std::string& directory, TemporaryNames& names, std::string* name) {
  name->clear();
  int fd =
      unnamedTemporaries ? open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
  if (!unnamedTemporaries) errno = EOPNOTSUPP;
  if (fd < 0) {
    if (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT) return -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      *name = names.next();
      fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                0666);
      if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) return -1;
  }
  flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Gives the unnamed file a name in the directory, so that it can be renamed
// over the target.
bool nameTemporary(int fd, TemporaryNames& names, std::string* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = names.next();
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) break;
  }
  name->clear();
  return false;
}

bool sameFile(int fd, const std::string& name) {
  struct stat held, named;
  if (name.empty() || fstat(fd, &held) != 0 || lstat(name.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool writeBeside(const std::string& target, const struct stat* existing, mode_t mode,
                 const std::function<bool(int fd)>& write) {
  const std::string directory = directoryOf(target);
  TemporaryNames names(directory, nameOf(target));
  names.removeStale();
  std::string name;
  const int fd = createTemporary(directory, names, &name);
  if (fd < 0) return false;
  bool ok = write(fd);
  if (ok && existing && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
    // Only an owner change that the system permits; the mode is set after
    // it, since a change of owner may clear bits.
    if (fchown(fd, existing->st_uid, existing->st_gid) != 0 &&
        fchown(fd, -1, existing->st_gid) != 0) {
      // Neither is permitted: the file stays ours, as a new one would be.
    }
  }
  if (ok && mode) ok = fchmod(fd, mode) == 0;
  ok = ok && fsync(fd) == 0;
  if (ok && name.empty()) ok = nameTemporary(fd, names, &name);
  // The name must still hold our file: in a directory that others may
  // write, a file swapped in under it must never go over the target.
  if (ok && !sameFile(fd, name)) {
    errno = EBUSY;
    ok = false;
  }
  if (ok) ok = rename(name.c_str(), target.c_str()) == 0;
  SavedErrno saved;
  if (!ok && sameFile(fd, name)) unlink(name.c_str());
  close(fd);
  if (ok) syncDirectory(directory);
  return ok;
}

}  // namespace

void useUnnamedTemporaries(bool use) { unnamedTemporaries = use; }

bool writeAllBytes(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd, next, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    next += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool replaceFile(const char* path, const std::function<bool(int fd)>& write,
                 const ReplaceOptions& options) {
  if (!path || !*path) {
    errno = ENOENT;
    return false;
  }
  std::string target;
  bool foreignLink = false;
  if (options.replaceLinks) {
    struct stat st;
    const std::string own = hostPath(path);
    if (lstat(own.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return writeBeside(own, nullptr, options.mode, write);
  }
  if (!resolveLinks(hostPath(path), options.followLinks, &target, &foreignLink)) return false;
  // Renamed over; in a sticky folder that is not the user's, the system
  // refuses and the call fails.
  if (foreignLink) return writeBeside(target, nullptr, options.mode, write);

  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists) {
    const bool regular = S_ISREG(st.st_mode);
    const bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    if (!regular && !device) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    // A file that may not be written is not replaced either.
    if (access(target.c_str(), W_OK) != 0) return false;
    if (options.acceptExisting) {
      const int fd =
          regular ? open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
      errno = 0;
      const bool accepted =
          options.acceptExisting(ExistingFile{fd, regular, static_cast<long long>(st.st_size)});
      const int reason = errno ? errno : EEXIST;
      if (fd >= 0) close(fd);
      if (!accepted) {
        errno = reason;
        return false;
      }
    }
    const std::string directory = directoryOf(target);
    if (device && !options.inPlace) {
      errno = EINVAL;
      return false;
    }
    if (options.inPlace &&
        (device || st.st_nlink > 1 || access(directory.c_str(), W_OK | X_OK) != 0))
      return writeInPlace(target, regular, write);
  }

  const mode_t mode = options.mode ? options.mode : exists ? (st.st_mode & 07777) : 0;
  return writeBeside(target, exists ? &st : nullptr, mode, write);
}
