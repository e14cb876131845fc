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
  // Needs an absolute path free of links, as realPath gives: lstat would refuse a link, and
  // cutting must end at "/" ("/home/u", "/home", "/").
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

// The folder at path with every link on the way followed, as realpath()
// would, but only through links that are the user's or root's and that
// sit in safe folders: another user could otherwise name any folder now or
// later. "" when one is not, or the folder is not there.
std::string followedFolder(const std::string& path, int& hops) {
  std::string rest = path;
  if (rest.empty() || rest[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return {};
    rest = std::string(cwd) + "/" + rest;
  }
  std::string done;  // what is resolved so far; "" stands for "/"
  for (;;) {
    const size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) break;
    const size_t end = rest.find('/', start);
    const std::string name = rest.substr(start, end - start);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    if (name == ".") continue;
    if (name == "..") {
      done = done.substr(0, done.rfind('/') == std::string::npos ? 0 : done.rfind('/'));
      continue;
    }
    const std::string next = done + "/" + name;
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) {
      if (++hops > 40 || !ownedByUserOrRoot(st) || !safeFolders(done.empty() ? "/" : done))
        return {};
      char link[PATH_MAX];
      const ssize_t length = readlink(next.c_str(), link, sizeof link - 1);
      if (length <= 0) return {};
      link[length] = '\0';
      rest = std::string(link) + "/" + rest;
      if (link[0] == '/') done.clear();
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return {};
    done = next;
  }
  return done.empty() ? "/" : done;
}

}  // namespace

bool isSafeFromOtherUsers(const std::string& path) {
  if (path.empty()) return false;
  std::string current = path[0] == '/' ? path : "./" + path;
  // Every link on the way, to the file and to each folder: one that another
  // user may replace later could name his file then.
  for (int hops = 0;; ++hops) {
    struct stat st;
    const std::string folder = followedFolder(folderOf(current), hops);
    if (hops > 40 || folder.empty() || !safeFolders(folder) || lstat(current.c_str(), &st) != 0)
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
