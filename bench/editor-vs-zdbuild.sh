#!/usr/bin/env bash
# The editor against zdbuild on a table of LINES lines (100,000 by
# default): switching to the slot, saving, typing. Offscreen; not part of
# the tests.
#
#   bench/editor-vs-zdbuild.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QISONG_BUILD_DIR:-build}"
[ -x "$build/bench/editor_bench" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
table="$(bench/make-table.sh "${1:-100000}")"
QT_QPA_PLATFORM=offscreen "$build/bench/editor_bench" "$PWD/$build/tools/zdbuild" "$table" 2>&1 |
  grep -v -e XDG_RUNTIME_DIR -e propagateSizeHints
