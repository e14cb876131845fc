// SPDX-License-Identifier: LGPL-2.1-or-later
// How many threads a pool may keep busy at once.
#pragma once

// The cores this process may run on: its CPU affinity where the system
// tells it (taskset, a cgroup's cpuset), else the machine's; at least 1.
int usableCores();
