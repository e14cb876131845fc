// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs a program as a real child process, for the console-tool tests.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status = -1;           // exit status, or 128 + signal
  long maxRssKilobytes = 0;  // the most memory it held at once
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input;        // written to the child's standard input
  std::string directory;    // working directory, or "" for ours
  long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, or -1 for none
  int timeoutSeconds = 60;  // the child is killed after this
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// A child process kept running, spoken to line by line.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::string& directory = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends one line (a line end is added).
  void send(const std::string& line);
  // The next line the child prints, without its line end; "" after the
  // timeout or at its end.
  std::string receive(int timeoutSeconds = 20);
  // Closes its input and waits for it; returns its exit status.
  int finish();
  // Kills it with SIGKILL and waits.
  void kill();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};
