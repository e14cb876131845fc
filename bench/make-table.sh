#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# bench/make-table.sh LINES: makes (once) a phrase table of LINES lines in
# the build's bench-data folder and prints its path: real Taiwanese words
# scaled up from ../shared/data when it is there, generated lines otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
lines="$1"
data="$PWD/${QISONG_BUILD_DIR:-build}/bench-data"
mkdir -p "$data"
table="$data/table-$lines.txt"
if [ ! -s "$table" ]; then
  shared="$PWD/../shared/data"
  if [ -f "$shared/scale.py" ] && [ -f "$shared/taigi-words.txt" ] && [ "$lines" -ge 15600 ]; then
    (cd "$shared" && python3 scale.py --out "$data" "$lines") >/dev/null
    mv "$data/taigi-$lines.txt" "$table" 2>/dev/null ||
      mv "$(ls -t "$data"/taigi-*.txt | head -1)" "$table"
    echo "table: $lines lines made from ../shared/data" >&2
  else
    python3 bench/gen-table.py "$lines" > "$table"
    echo "table: $lines generated lines (../shared/data not found)" >&2
  fi
fi
echo "$table"
