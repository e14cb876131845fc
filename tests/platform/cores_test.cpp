// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

// A process run under taskset or a cpuset may use fewer cores than the
// machine has: a pool sized from the machine would start threads that
// only wait for each other.
TEST(UsableCores, FollowTheAffinityNotTheMachine) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  const int allowed = CPU_COUNT(&original);
  EXPECT_EQ(usableCores(), allowed);
  for (int wanted : {1, 2}) {
    if (wanted > allowed) continue;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
      if (CPU_ISSET(cpu, &original)) CPU_SET(cpu, &fewer), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    EXPECT_EQ(usableCores(), wanted);
    // However idle the machine, never more than the affinity allows.
    EXPECT_GE(idleCores(), 1);
    EXPECT_LE(idleCores(), wanted);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
}

// The idle cores are counted from what runs now, which the test cannot fix:
// a busy machine may leave one, never none, and never more than may be used.
TEST(IdleCores, BetweenOneAndTheUsableCores) {
  for (int round = 0; round < 100; ++round) {
    const int idle = idleCores();
    ASSERT_GE(idle, 1);
    ASSERT_LE(idle, usableCores());
  }
}

// A thread kept off a core runs anywhere else it may; one allowed a single
// core keeps it.
TEST(KeepOffCore, LeavesTheOtherCores) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  int first = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
    if (CPU_ISSET(cpu, &original)) first = cpu;
  ASSERT_GE(first, 0);
  std::thread([&] {
    EXPECT_GE(currentCore(), 0);
    keepOffCore(first);
    cpu_set_t now;
    ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
    if (CPU_COUNT(&original) > 1) {
      EXPECT_FALSE(CPU_ISSET(first, &now));
      EXPECT_EQ(CPU_COUNT(&now), CPU_COUNT(&original) - 1);
    } else {
      EXPECT_TRUE(CPU_EQUAL(&now, &original));
    }
    keepOffCore(-1);  // no core: nothing changes
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &now));
  }).join();
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_TRUE(CPU_EQUAL(&mine, &original));  // the caller's own is untouched
}
