// Checks for the plain test programs that run under Wine: each failed
// check prints where, what and the case, and the program then returns 1.
#pragma once

#include <cstdio>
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
