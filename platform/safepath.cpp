// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/safepath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

bool othersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The folder and every one above it.
bool safeFolders(std::string folder) {
  for (;;) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownedByUserOrRoot(st))
      return false;
    if (othersMayWrite(st) && !(st.st_mode & S_ISVTX)) return false;
    if (folder == "/") return true;
    const size_t slash = folder.rfind('/');
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string realPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

bool isSafeFromOtherUsers(const std::string& path) {
  if (path.empty()) return false;
  std::string current = path[0] == '/' ? path : "./" + path;
  // Every link on the way: one that another user may replace later could
  // name his file then.
  for (int hop = 0;; ++hop) {
    struct stat st;
    const std::string folder = realPath(folderOf(current));
    if (hop > 40 || folder.empty() || !safeFolders(folder) || lstat(current.c_str(), &st) != 0)
      return false;
    if (!S_ISLNK(st.st_mode)) {
      return S_ISREG(st.st_mode) && ownedByUserOrRoot(st) && !othersMayWrite(st);
    }
    if (!ownedByUserOrRoot(st)) return false;
    char link[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
    if (length <= 0) return false;
    link[length] = '\0';
    current = link[0] == '/' ? std::string(link) : folder + "/" + link;
  }
}

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }
