// SPDX-License-Identifier: LGPL-2.1-or-later
// A temporary folder for one test, with its own drive root.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ScopedEnv;

class TempDir {
 public:
  // Makes a fresh folder and points QISONG_DRIVES at its "drives"
  // subfolder (with drive c made), so no test touches the user's files;
  // XDG_DATA_HOME and XDG_CONFIG_HOME point into it too, and
  // DBUS_SESSION_BUS_ADDRESS at no bus, QISONG_PACKAGED_FCITX5_MODULE and
  // QISONG_PACK_DICTIONARY at nothing.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Host path of drive c's qisong folder (made on request).
  std::string qisong();

 private:
  std::string path_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// Points XDG_RUNTIME_DIR at a private folder inside dir for its lifetime,
// so that the shared flag of a test is its own.
class RuntimeDir {
 public:
  explicit RuntimeDir(const TempDir& dir);
  ~RuntimeDir();
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<ScopedEnv> runtime_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The regular files directly in dir (a temporary left behind counts).
int filesIn(const std::string& dir);
