#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# zdbuild against `LC_ALL=C sort -s -k1,1 --parallel=1` on the same table
# while the machine is busy: LOADERS `yes` processes pinned to the cores
# both run on (all cores, then two), the median wall time of RUNS
# interleaved runs each and their ratio, with the load seen meanwhile. The
# loaders are stopped at the end. Run after scripts/setup.sh; not a test.
#
#   bench/zdbuild-under-load.sh [LINES] [RUNS] [LOADERS_PER_CORE]
set -euo pipefail
cd "$(dirname "$0")/.."
lines="${1:-100000}"
runs="${2:-21}"
per_core="${3:-2}"
build="${QISONG_BUILD_DIR:-build}"
zdbuild="$PWD/$build/tools/zdbuild"
[ -x "$zdbuild" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 1; }
data="$PWD/$build/bench-data"
table="$(bench/make-table.sh "$lines")"

loaders=()
stop_loaders() {
  for pid in "${loaders[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loaders[@]}"; do wait "$pid" 2>/dev/null || true; done
  loaders=()
}
trap stop_loaders EXIT

all="0-$(($(nproc) - 1))"
printf '%-5s %7s %9s %9s %8s  %s\n' cpus loaders zdbuild sort zd/sort "load during"
for cpus in "$all" 0,1; do
  cores=$(taskset -c "$cpus" nproc)
  count=$((cores * per_core))
  for ((i = 0; i < count; ++i)); do
    taskset -c "$cpus" yes >/dev/null &
    loaders+=($!)
  done
  sleep 1
  results="$(bench/interleave.py "$runs" \
    "zd=taskset -c $cpus $zdbuild --output=$data/load.zd $table" \
    "sort=taskset -c $cpus env LC_ALL=C sort --parallel=1 -s -k1,1 $table")"
  load="$(cut -d' ' -f1,4 /proc/loadavg)"
  stop_loaders
  zd=$(awk '$1 == "zd" { print $2 }' <<<"$results")
  sorted=$(awk '$1 == "sort" { print $2 }' <<<"$results")
  awk -v c="$cpus" -v n="$count" -v z="$zd" -v s="$sorted" -v l="$load" \
    'BEGIN { printf "%-5s %7d %8.1fms %8.1fms %8.2f  %s\n", c, n, z * 1000, s * 1000, z / s, l }'
done
