#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# zdbuild against `LC_ALL=C sort -s -k1,1 --parallel=1` on the same
# 1,000,000-line table in each of the three orders, and against the
# zdbuild of a reference revision (the one-thread build, built once into
# the build folder): the median wall time of RUNS interleaved runs each,
# the ratios, and zdbuild's peak memory against the file's size. First the
# two zdbuilds' dictionaries are compared byte for byte in every order.
# On all cores, on two (taskset -c 0,1) and on one (taskset -c 0). Run
# after scripts/setup.sh; not part of the tests.
#
#   bench/zdbuild-vs-sort.sh [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
lines="${1:-1000000}"
runs="${2:-5}"
build="${QISONG_BUILD_DIR:-build}"
zdbuild="$PWD/$build/tools/zdbuild"
[ -x "$zdbuild" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 1; }

# The last revision whose build ran on one thread.
revision="${ZDBUILD_REFERENCE_REV:-84e4c50}"
reference="$PWD/$build/reference/zdbuild-$revision"
if [ ! -x "$reference" ]; then
  source_dir="$PWD/$build/reference/src-$revision"
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  git archive "$revision" | tar -x -C "$source_dir"
  cmake -S "$source_dir" -B "$source_dir/build" -G Ninja >/dev/null
  cmake --build "$source_dir/build" --target zdbuild >/dev/null
  cp "$source_dir/build/tools/zdbuild" "$reference"
  echo "reference: zdbuild of $revision built" >&2
fi

data="$PWD/$build/bench-data"
table="$(bench/make-table.sh "$lines")"
size=$(stat -c %s "$table")
echo "file: $table, $size bytes; reference: $revision"

for order in qs py ib; do
  "$zdbuild" --order="$order" --output="$data/new.zd" "$table" >/dev/null
  "$reference" --order="$order" --output="$data/ref.zd" "$table" >/dev/null
  if cmp -s "$data/new.zd" "$data/ref.zd"; then
    echo "$order: byte-identical to the reference"
  else
    echo "$order: DIFFERS from the reference" >&2
    exit 1
  fi
done

# peak KILOBYTES of zdbuild in ORDER under CPUS.
peak() {
  /usr/bin/time -f "%M" -o "$data/time.txt" taskset -c "$2" \
    "$zdbuild" --order="$1" --output="$data/new.zd" "$table" >/dev/null
  cat "$data/time.txt"
}

all="0-$(($(nproc) - 1))"
printf '%-5s %-5s %9s %9s %9s %8s %8s %8s %9s\n' cpus order zdbuild ref sort zd/sort ref/sort zd/ref peak/file
for cpus in "$all" 0,1 0; do
  for order in qs py ib; do
    results="$(bench/interleave.py "$runs" \
      "zd=taskset -c $cpus $zdbuild --order=$order --output=$data/new.zd $table" \
      "ref=taskset -c $cpus $reference --order=$order --output=$data/ref.zd $table" \
      "sort=taskset -c $cpus env LC_ALL=C sort --parallel=1 -s -k1,1 $table")"
    zd=$(awk '$1 == "zd" { print $2 }' <<<"$results")
    ref=$(awk '$1 == "ref" { print $2 }' <<<"$results")
    sorted=$(awk '$1 == "sort" { print $2 }' <<<"$results")
    kb=$(peak "$order" "$cpus")
    awk -v c="$cpus" -v o="$order" -v z="$zd" -v r="$ref" -v s="$sorted" -v kb="$kb" -v size="$size" \
      'BEGIN { printf "%-5s %-5s %7.1fms %7.1fms %7.1fms %8.2f %8.2f %8.2f %9.2f\n",
               c, o, z * 1000, r * 1000, s * 1000, z / s, r / s, z / r, kb * 1024 / size }'
  done
done
