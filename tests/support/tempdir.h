// A temporary folder for one test, with its own drive root.
#pragma once

#include <string>
#include <vector>

class TempDir {
 public:
  // Makes a fresh folder and points QISONG_DRIVES at its "drives"
  // subfolder (with drive c made), so no test touches the user's files;
  // XDG_DATA_HOME and XDG_CONFIG_HOME point into it too, and
  // DBUS_SESSION_BUS_ADDRESS at no bus.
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
  std::string oldDrives_;
  bool hadDrives_ = false;
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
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
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
