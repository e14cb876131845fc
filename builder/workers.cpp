#include "builder/workers.h"

#include <new>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

int usableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

WorkerPool::WorkerPool(int workers) {
  try {
    threads_.reserve(static_cast<size_t>(workers > 1 ? workers - 1 : 0));
  } catch (const std::bad_alloc&) {
    return;  // the caller works alone
  }
  for (int worker = 1; worker < workers; ++worker) {
    try {
      threads_.emplace_back([this, worker] { serve(worker); });
    } catch (const std::system_error&) {
      break;  // the work is shared among those that started
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run(const std::function<void(int)>& job) {
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    ++round_;
    running_ = static_cast<int>(threads_.size());
  }
  wake_.notify_all();
  job(0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
}

void WorkerPool::serve(int worker) {
  unsigned long long done = 0;
  for (;;) {
    const std::function<void(int)>* job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != done; });
      if (stopping_) return;
      done = round_;
      job = job_;
    }
    (*job)(worker);
    std::lock_guard lock(mutex_);
    if (--running_ == 0) finished_.notify_one();
  }
}
