#!/usr/bin/env bash
# zdbuild against `LC_ALL=C sort --parallel=1 -s -k1,1` on the same
# 1,000,000-line table, in each of the three orders: best wall time of a few
# interleaved runs each, the ratio, and zdbuild's peak memory against the
# file's size. Run after scripts/setup.sh; not part of the tests.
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

data="$PWD/$build/bench-data"
table="$(bench/make-table.sh "$lines")"
size=$(stat -c %s "$table")
echo "file: $table, $size bytes"

# measure CMD...: prints "SECONDS KILOBYTES", wall time and peak memory.
measure() {
  /usr/bin/time -f "%e %M" -o "$data/time.txt" "$@" >/dev/null 2>&1
  cat "$data/time.txt"
}
less() { awk "BEGIN{exit !($1 < $2)}"; }

out="$data/out.zd"
printf '%-6s %10s %10s %8s %12s %10s\n' order zdbuild sort ratio "peak MB" "peak/file"
for order in qs py ib; do
  zd_best="" sort_best=""
  zd_peak=0
  # Interleave the two so that both see the same machine.
  for _ in $(seq "$runs"); do
    read -r t kb < <(measure "$zdbuild" --order="$order" --output="$out" "$table")
    if [ -z "$zd_best" ] || less "$t" "$zd_best"; then zd_best=$t; fi
    if [ "$kb" -gt "$zd_peak" ]; then zd_peak=$kb; fi
    read -r t _ < <(measure env LC_ALL=C sort --parallel=1 -s -k1,1 "$table")
    if [ -z "$sort_best" ] || less "$t" "$sort_best"; then sort_best=$t; fi
  done
  awk -v o="$order" -v z="$zd_best" -v s="$sort_best" -v kb="$zd_peak" -v size="$size" \
    'BEGIN { printf "%-6s %9.2fs %9.2fs %8.2f %12.1f %10.2f\n", o, z, s, z / s, kb / 1024, kb * 1024 / size }'
done
