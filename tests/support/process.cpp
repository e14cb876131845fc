// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// In the child after fork: runs program with args; never returns.
[[noreturn]] void execProgram(const std::string& program, const std::vector<std::string>& args) {
  // The pointers in argv refer to the caller's strings, so program and args must stay alive until
  // the exec. The const_cast only suits the signature of execv, which does not write to the
  // strings.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv failed. _exit skips the exit handlers and buffered streams copied from
  // the test process, which must not run or be flushed twice.
  _exit(127);
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  int in[2], out[2], err[2];
  // Without pipes the default result goes back, whose status of -1 no ended child can give.
  // O_CLOEXEC keeps the original descriptors out of the program; the copies that dup2 makes on 0,
  // 1 and 2 stay open across the exec.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.fileSizeLimit >= 0) {
      // Set between fork and exec, so the limit binds the child and not the test process. Soft and
      // hard limit are the same.
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                   static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execProgram(program, args);
  }
  // The child's ends must be closed here: while this process held a write end of out or err,
  // reading them would never meet the end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a child that has closed its input then fails with EPIPE instead of killing the
  // test. The setting stays after the return.
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  size_t written = 0;
  if (options.input.empty()) close(in[1]);
  // A descriptor of -1 marks a finished stream: poll skips negative entries, and the loop ends
  // once both outputs are -1.
  pollfd fds[3] = {
      {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {options.input.empty() ? -1 : in[1], POLLOUT, 0}};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n =
          write(fds[2].fd, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // Closing after the last byte gives the child its end of file. A failed write ends the input
      // too, since the child may exit without reading it all.
      if (n <= 0 || written == options.input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (int i = 0; i < 3; ++i)
    if (fds[i].fd >= 0) close(fds[i].fd);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // A child killed at the deadline by SIGKILL (9) therefore reports 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxRssKilobytes = usage.ru_maxrss;
  return result;
}

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::string& directory) {
  int in[2], out[2];
  // Standard error is not redirected and goes where the test's own goes. When a pipe fails, pid_
  // stays -1 and started() is false.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execProgram(program, args);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  signal(SIGPIPE, SIG_IGN);
}

Child::~Child() {
  if (pid_ > 0) kill();
}

void Child::send(const std::string& line) {
  const std::string text = line + "\n";
  if (write(in_, text.data(), text.size()) < 0) return;
}

// Bytes after the first line end wait in pending_: having read "a\nb\nc", this returns "a", then
// "b" without another read, and keeps "c" until its line end arrives. An empty line also gives "",
// just as a timeout does.
std::string Child::receive(int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return "";
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

int Child::finish() {
  if (pid_ <= 0) return -1;
  // The input is closed before the wait, so that a child reading until end of file can end; out_
  // stays open until then, so that it can still print.
  close(in_);
  int status = 0;
  waitpid(pid_, &status, 0);
  close(out_);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Child::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  close(in_);
  close(out_);
  // From here on finish(), kill() and the destructor do nothing, so the process id is not
  // signalled again once it has been reaped.
  pid_ = -1;
}
