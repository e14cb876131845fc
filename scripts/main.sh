#!/usr/bin/env bash
# The main job: set up, build the sample phrase table of examples/ into a
# dictionary and dump it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="$PWD/${QISONG_BUILD_DIR:-build}"
out="$build/examples"
mkdir -p "$out"
# Include lines are relative to the current directory, as in the editor.
cd examples
"$build/tools/zdbuild" --explain --output="$out/lkt-qs1.zd" lkt-qs1.txt
"$build/tools/zddump" "$out/lkt-qs1.zd" | { iconv -f CP950 -t UTF-8 2>/dev/null || cat; }
