#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs a program on an Xvfb display of its own, with no accessibility bus
# and settings in memory: with-display.sh PROGRAM ARGS...
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb not installed"; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
source "$(dirname "$0")/desktop.sh"
start_display
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
"$@"
