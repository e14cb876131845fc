// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

// Every task of every job runs exactly once, whatever the number of workers
// and tasks, and what the tasks wrote is seen when run() returns.
TEST(WorkerPool, EveryTaskOnceInEveryJob) {
  for (int workers : {1, 2, 7}) {
    WorkerPool pool(workers);
    EXPECT_GE(pool.size(), 1);
    EXPECT_LE(pool.size(), workers);
    for (int tasks : {0, 1, 3, 7, 100, 5000}) {
      for (int round = 0; round < 20; ++round) {
        std::vector<int> runs(static_cast<size_t>(tasks), 0);
        std::atomic<int> total{0};
        pool.run(tasks, [&](int task) {
          ++runs[static_cast<size_t>(task)];
          ++total;
        });
        ASSERT_EQ(total.load(), tasks) << workers << " workers, " << tasks << " tasks";
        for (int task = 0; task < tasks; ++task)
          ASSERT_EQ(runs[static_cast<size_t>(task)], 1) << "task " << task;
      }
    }
  }
}

// Threads added between jobs take part in the later ones; the tasks still
// run once each.
TEST(WorkerPool, GrowsBetweenJobs) {
  WorkerPool pool(2);
  for (int workers : {2, 5, 3, 9}) {
    const int before = pool.size();
    pool.grow(workers);
    EXPECT_GE(pool.size(), before);
    EXPECT_LE(pool.size(), std::max(before, workers));
    std::vector<std::atomic<int>> runs(500);
    pool.run(500, [&](int task) { ++runs[static_cast<size_t>(task)]; });
    for (const std::atomic<int>& count : runs) ASSERT_EQ(count.load(), 1);
  }
}

// A released pool still does every task of a later job, on the caller.
TEST(WorkerPool, ReleasedStillRunsEveryTask) {
  WorkerPool pool(4);
  pool.release();
  std::vector<std::atomic<int>> runs(300);
  pool.run(300, [&](int task) { ++runs[static_cast<size_t>(task)]; });
  for (const std::atomic<int>& count : runs) ASSERT_EQ(count.load(), 1);
}
