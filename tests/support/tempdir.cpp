#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  char pattern[] = "/tmp/qisong-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  if (const char* drives = std::getenv("QISONG_DRIVES")) {
    hadDrives_ = true;
    oldDrives_ = drives;
  }
  std::filesystem::create_directories(path_ + "/drives/c");
  setenv("QISONG_DRIVES", (path_ + "/drives").c_str(), 1);
  // An input-method registration writes fcitx5's files and calls the
  // session bus: here into the folder and to no bus.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"}) {
    const char* value = std::getenv(name);
    saved_.push_back({name, value ? value : "", value != nullptr});
  }
  setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path_ + "/no-bus").c_str(), 1);
}

TempDir::~TempDir() {
  if (hadDrives_) setenv("QISONG_DRIVES", oldDrives_.c_str(), 1);
  else unsetenv("QISONG_DRIVES");
  for (const Saved& v : saved_) {
    if (v.had) setenv(v.name, v.value.c_str(), 1);
    else unsetenv(v.name);
  }
  std::error_code ignored;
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
  chmod(path_.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

RuntimeDir::~RuntimeDir() { unsetenv("XDG_RUNTIME_DIR"); }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
