#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every test: set up, build, run them all with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
ctest --test-dir "${QISONG_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
