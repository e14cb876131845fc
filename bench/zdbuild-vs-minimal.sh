#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# zdbuild on a small table (a real user's size, 10,000 lines by default)
# against bench/minimal_build.cpp, the least a build does (read, split,
# sort, write durably), and against the zdbuild of the reference revision
# when bench/zdbuild-vs-sort.sh has built it: median wall times of RUNS
# interleaved runs and the ratios, on all cores and on two. nosync is the
# peer without its flushes (zdbuild always flushes). A one-line table
# shows the start-up. Run after scripts/setup.sh; not a test.
#
#   bench/zdbuild-vs-minimal.sh [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
lines="${1:-10000}"
runs="${2:-31}"
build="${QISONG_BUILD_DIR:-build}"
zdbuild="$PWD/$build/tools/zdbuild"
minimal="$PWD/$build/bench/minimal_build"
[ -x "$zdbuild" ] && [ -x "$minimal" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
reference="$PWD/$build/reference/zdbuild-${ZDBUILD_REFERENCE_REV:-84e4c50}"

data="$PWD/$build/bench-data"
table="$(bench/make-table.sh "$lines")"
one="$data/table-one.txt"
printf 'ka \xa5\x78\r\n' >"$one"
all="0-$(($(nproc) - 1))"
printf '%-5s %7s %9s %9s %9s %9s %8s %8s %9s\n' cpus lines zdbuild minimal nosync ref zd/min ref/min zd/nosync
for cpus in "$all" 0,1; do
  for input in "$table" "$one"; do
    commands=("zd=taskset -c $cpus $zdbuild --output=$data/small.zd $input"
      "min=taskset -c $cpus $minimal $input $data/minimal.zd"
      "nosync=taskset -c $cpus $minimal --no-sync $input $data/minimal.zd")
    [ -x "$reference" ] && commands+=("ref=taskset -c $cpus $reference --output=$data/small-ref.zd $input")
    results="$(bench/interleave.py "$runs" "${commands[@]}")"
    zd=$(awk '$1 == "zd" { print $2 }' <<<"$results")
    min=$(awk '$1 == "min" { print $2 }' <<<"$results")
    ref=$(awk '$1 == "ref" { print $2 }' <<<"$results")
    nosync=$(awk '$1 == "nosync" { print $2 }' <<<"$results")
    awk -v c="$cpus" -v n="$(wc -l <"$input")" -v z="$zd" -v m="$min" -v r="${ref:-0}" -v u="$nosync" \
      'BEGIN { printf "%-5s %7d %8.2fms %8.2fms %8.2fms %8.2fms %8.2f %8s %9.2f\n", c, n, z * 1000,
               m * 1000, u * 1000, r * 1000, z / m, (r > 0 ? sprintf("%.2f", r / m) : "-"), z / u }'
  done
done
