// SPDX-License-Identifier: LGPL-2.1-or-later
// How many threads a pool may keep busy at once.
#pragma once

// The cores this process may run on: its CPU affinity where the system
// tells it (taskset, a cgroup's cpuset), else the machine's; at least 1.
int usableCores();
// Of those, the ones no other thread is running on at this moment, as far
// as the system tells (Linux counts the running threads of the whole
// machine, the caller's among them); usableCores() where it does not; at
// least 1. Threads beyond it would only take turns with the others' and
// hold up every step that waits for all of them.
int idleCores();
// The core the calling thread runs on now; -1 where the system does not say.
int currentCore();
// Keeps the calling thread off that core when it may run on others too;
// nothing where the system cannot (or core is -1).
void keepOffCore(int core);
