// SPDX-License-Identifier: LGPL-2.1-or-later
// WorkerPool: a few threads that take on one job at a time together, for
// the parts of a large build that split into independent pieces.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The entries a worker takes at a time in the build's shared passes: many
// enough that taking them costs little beside the work.
constexpr int kEntriesPerShare = 1 << 13;
// More workers than this share too little to pay.
constexpr int kMostWorkers = 64;
// The items (lines, entries) that keep one more worker busy enough to pay
// for its thread and for waiting on it: a table of 100,000 entries is done
// no sooner on more than six.
constexpr int kItemsPerWorker = 1 << 14;

class WorkerPool {
 public:
  // Up to workers - 1 threads beside the caller's own; fewer when the
  // system refuses more.
  explicit WorkerPool(int workers);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Starts threads until there are workers in all (the caller counted), or
  // as many as the system gives, and returns once each has started; never
  // between run()'s start and return.
  void grow(int workers);

  // Lets the threads end without waiting for them (the destructor does):
  // from then on the caller alone does the tasks of a job.
  void release();

  // The workers, the calling thread counted.
  int size() const { return static_cast<int>(threads_.size()) + 1; }
  // Calls job(task) once for every task from 0 to tasks - 1, on whichever
  // workers are awake to take them (the caller always is), and returns when
  // all calls have returned; what they wrote is then seen by the caller. A
  // worker that wakes after the tasks are gone is not waited for. The job
  // must not throw.
  void run(int tasks, const std::function<void(int task)>& job);

 private:
  void serve();
  // Takes tasks of the current job until none is left; returns how many.
  int take(const std::function<void(int)>& job);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::condition_variable started_;
  int serving_ = 0;                                // threads that have started
  const std::function<void(int)>* job_ = nullptr;  // null between jobs
  unsigned long long round_ = 0;  // counts run() calls, so a thread takes each job once
  int tasks_ = 0;
  std::atomic<int> next_{0};  // the next task to take
  int done_ = 0;              // tasks finished
  int active_ = 0;            // workers inside the current job
  bool stopping_ = false;
};
