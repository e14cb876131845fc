// WorkerPool: a few threads that take on one job at a time together, for
// the parts of a large build that split into independent pieces.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The cores this process may run on (its CPU affinity where the system
// tells it), at least 1.
int usableCores();
// More workers than this share too little to pay.
constexpr int kMostWorkers = 64;

class WorkerPool {
 public:
  // Up to workers - 1 threads beside the caller's own; fewer when the
  // system refuses more.
  explicit WorkerPool(int workers);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // The workers, the calling thread counted.
  int size() const { return static_cast<int>(threads_.size()) + 1; }
  // Calls job(worker) once for every worker from 0 to size() - 1, the
  // caller being worker 0, and returns when all calls have returned. What
  // the calls wrote is then seen by the caller. The job must not throw.
  void run(const std::function<void(int worker)>& job);

 private:
  void serve(int worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void(int)>* job_ = nullptr;
  unsigned long long round_ = 0;  // counts run() calls, so a thread takes each job once
  int running_ = 0;
  bool stopping_ = false;
};
