// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scopedenv.h"

TempDir::TempDir() {
  char pattern[] = "/tmp/qisong-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  std::filesystem::create_directories(path_ + "/drives/c");
  env_.push_back(std::make_unique<ScopedEnv>("QISONG_DRIVES", path_ + "/drives"));
  // An input-method registration writes fcitx5's files and calls the
  // session bus: here into the folder and to no bus.
  env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", path_ + "/data"));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", path_ + "/config"));
  env_.push_back(
      std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path_ + "/no-bus"));
  // What this machine may have installed for every user stays out of a
  // test unless it puts its own there: the fcitx5 engine and the phrase
  // pack's system dictionary.
  env_.push_back(
      std::make_unique<ScopedEnv>("QISONG_PACKAGED_FCITX5_MODULE", path_ + "/no-packaged-module"));
  env_.push_back(
      std::make_unique<ScopedEnv>("QISONG_PACK_DICTIONARY", path_ + "/no-pack-dictionary"));
}

TempDir::~TempDir() {
  while (!env_.empty()) env_.pop_back();  // restored in the reverse order
  std::error_code ignored;
  // A test may have taken away the folder's own permissions; without them its contents could not
  // be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::qisong() {
  const std::string dir = path_ + "/drives/c/qisong";
  std::filesystem::create_directories(dir);
  return dir;
}

RuntimeDir::RuntimeDir(const TempDir& dir) : path_(dir.file("runtime")) {
  std::filesystem::create_directory(path_);
  // create_directory is subject to the umask and usually leaves access for others; this sets
  // owner-only access.
  chmod(path_.c_str(), 0700);
  runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", path_);
}

// Defined here because ScopedEnv is an incomplete type in the header, and unique_ptr needs the
// full type to delete it.
RuntimeDir::~RuntimeDir() = default;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as "", the same as an empty one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

int filesIn(const std::string& dir) {
  int n = 0;
  // Adds 1 for a regular file and 0 for anything else; subfolders are not entered. A missing
  // folder throws.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file();
  return n;
}
