// SPDX-License-Identifier: LGPL-2.1-or-later
// What the plain test programs that run under Wine share: checks that print
// where, what and the case (the program then returns 1), host paths as
// Windows paths, whole files and child programs. No <windows.h>, so that
// tests of our own declarations of the Windows names can use it too.
#pragma once

#include <process.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

inline int& checkFailures() {
  static int failures = 0;
  return failures;
}

#define CHECK(what, condition)                                                                    \
  ((condition) ? (void)0                                                                          \
               : (void)(std::fprintf(stderr, "%s:%d: %s: check failed: %s\n", __FILE__, __LINE__, \
                                     std::string(what).c_str(), #condition),                      \
                        ++checkFailures()))

inline int checkResult(const char* program) {
  if (checkFailures()) std::fprintf(stderr, "%s: %d checks failed\n", program, checkFailures());
  return checkFailures() ? 1 : 0;
}

// CTest hands host paths ("/work/x/qs32zd.dll"); Wine's Z: drive is the
// host's root. A Windows path passes unchanged.
inline std::string windowsPath(const char* path) {
  std::string out = path;
  if (out.empty() || out[0] != '/') return out;
  for (char& c : out)
    if (c == '/') c = '\\';
  std::string drive = "Z:";
  drive += out;
  return drive;
}

// Writes bytes as the whole file; false when it cannot.
inline bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The file's bytes, or "<missing>".
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs program with the arguments (one command-line text) and returns its
// exit code, or -1 when it cannot be started.
inline int runProgram(const std::string& program, const std::string& arguments) {
  const std::string quoted = "\"" + program + "\"";
  const char* argv[] = {quoted.c_str(), arguments.empty() ? nullptr : arguments.c_str(), nullptr};
  return static_cast<int>(_spawnv(_P_WAIT, program.c_str(), argv));
}
