#!/usr/bin/env bash
# Every test: set up, build, run them all with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
ctest --test-dir "${QISONG_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
