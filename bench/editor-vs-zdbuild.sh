#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The editor against zdbuild on tables of LINES lines (the 15,600 real lines
# of ../shared/data and 100,000 lines made from them, by default): switching
# to the slot, saving, building, typing. Offscreen; not part of the tests.
#
#   bench/editor-vs-zdbuild.sh [LINES...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QISONG_BUILD_DIR:-build}"
[ -x "$build/bench/editor_bench" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
tables=()
for lines in "${@:-15600 100000}"; do
  for n in $lines; do tables+=("$(bench/make-table.sh "$n")"); done
done
QT_QPA_PLATFORM=offscreen "$build/bench/editor_bench" "$PWD/$build/tools/zdbuild" "${tables[@]}" 2>&1 |
  grep -v -e XDG_RUNTIME_DIR -e propagateSizeHints -e 'entries written to'
