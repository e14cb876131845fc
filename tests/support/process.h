// Runs a program as a real child process, for the console-tool tests.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input;            // written to the child's standard input
  std::string directory;        // working directory, or "" for ours
  long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes, or -1 for none
  int timeoutSeconds = 60;      // the child is killed after this
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});
