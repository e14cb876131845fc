// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/workers.h"

#include <new>
#include <system_error>

#include "platform/cores.h"

WorkerPool::WorkerPool(int workers) { grow(workers); }

void WorkerPool::grow(int workers) {
  try {
    threads_.reserve(static_cast<size_t>(workers > 1 ? workers - 1 : 0));
  } catch (const std::bad_alloc&) {
    return;  // the workers there are share the work
  }
  // A worker woken while the caller goes on working is often queued on the
  // caller's core even with another one idle (a virtual machine's idle
  // cores can look taken) and waits there for milliseconds: the workers
  // keep off the core the caller starts them on. The caller takes its
  // share of every job there.
  const int caller = currentCore();
  while (size() < workers) {
    try {
      // A new thread takes the jobs of later rounds only: between runs
      // there is no job to take.
      threads_.emplace_back([this, caller] {
        keepOffCore(caller);
        serve();
      });
    } catch (const std::system_error&) {
      break;  // the work is shared among those that started
    }
  }
  // Waiting here lets the new threads run at once. A caller that went on
  // working would keep its core, and a new thread queued behind it would
  // wait for the system to move it to an idle core: milliseconds, long
  // enough to miss a small build's first jobs.
  std::unique_lock lock(mutex_);
  started_.wait(lock, [&] { return serving_ == static_cast<int>(threads_.size()); });
}

void WorkerPool::release() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

WorkerPool::~WorkerPool() {
  release();
  for (std::thread& thread : threads_) thread.join();
}

int WorkerPool::take(const std::function<void(int)>& job) {
  int taken = 0;
  // Each taker draws one number too many before it stops: 3 tasks shared by 2 takers leave the
  // counter at 5.
  for (int task; (task = next_.fetch_add(1)) < tasks_; ++taken) job(task);
  return taken;
}

void WorkerPool::run(int tasks, const std::function<void(int)>& job) {
  if (tasks <= 0) return;
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    tasks_ = tasks;
    next_ = 0;
    done_ = 0;
    active_ = 0;
    ++round_;
  }
  if (tasks > 1) wake_.notify_all();
  const int taken = take(job);
  std::unique_lock lock(mutex_);
  done_ += taken;
  // Finished tasks alone are not enough: a worker still inside could draw a number after the next
  // run resets the counter and call the old job with it.
  finished_.wait(lock, [&] { return done_ == tasks_ && active_ == 0; });
  job_ = nullptr;  // a worker waking now finds nothing to do
}

void WorkerPool::serve() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  started_.notify_one();
  unsigned long long seen = 0;
  for (;;) {
    const std::function<void(int)>* job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      job = job_;
      if (!job) continue;  // that job is over already
      ++active_;
    }
    const int taken = take(*job);
    std::lock_guard lock(mutex_);
    done_ += taken;
    if (--active_ == 0 && done_ == tasks_) finished_.notify_one();
  }
}
