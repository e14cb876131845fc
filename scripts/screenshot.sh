#!/usr/bin/env bash
# Renders the editor's main window with the sample table of examples/ into
# docs/lktv410.png, offscreen (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QISONG_BUILD_DIR:-build}"
[ -x "$build/editor/lktv410-snapshot" ] || scripts/setup.sh

drives="$(mktemp -d)"
trap 'rm -rf "$drives"' EXIT
mkdir -p "$drives/c/qisong" docs
cp examples/*.txt "$drives/c/qisong/"
printf 'f=1\r\ns=0\r\n' >"$drives/c/qisong/lktv4.ini"
(cd "$drives/c/qisong" && QISONG_DRIVES="$drives" QT_QPA_PLATFORM=offscreen \
  "$OLDPWD/$build/editor/lktv410-snapshot" "$OLDPWD/docs/lktv410.png")
echo "docs/lktv410.png"
