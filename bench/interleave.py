#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Runs commands in turn, RUNS rounds, and prints for each its median wall
time in seconds and its largest peak memory in kilobytes, one line each:
NAME SECONDS KILOBYTES. Interleaving lets every command see the same
machine; output goes to /dev/null.

  bench/interleave.py RUNS NAME=COMMAND [NAME=COMMAND ...]

Each COMMAND is split on blanks (no shell)."""
import os
import statistics
import sys
import time


def run(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return elapsed, usage.ru_maxrss


def main():
    runs = int(sys.argv[1])
    commands = [arg.split("=", 1) for arg in sys.argv[2:]]
    times = {name: [] for name, _ in commands}
    peaks = {name: 0 for name, _ in commands}
    for _ in range(runs):
        for name, command in commands:
            elapsed, peak = run(command.split())
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
    for name, _ in commands:
        print(name, f"{statistics.median(times[name]):.6f}", peaks[name])


if __name__ == "__main__":
    main()
