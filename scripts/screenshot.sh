#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Renders the editor's main window with the sample table of examples/ into
# docs/lktv410.png, offscreen (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QISONG_BUILD_DIR:-build}"
[ -x "$build/editor/qt/lktv410-snapshot" ] || scripts/setup.sh

QISONG_DRIVES="$(mktemp -d)"
export QISONG_DRIVES
trap 'rm -rf "$QISONG_DRIVES"' EXIT
# shellcheck source=scripts/prepare.sh
. scripts/prepare.sh
prepare_paths "$build/tools/zdbuild"
mkdir -p "$install" docs
cp examples/*.txt "$install/"
printf 'f=1\r\ns=0\r\n' >"$install/lktv4.ini"
(cd "$install" && QT_QPA_PLATFORM=offscreen \
  "$OLDPWD/$build/editor/qt/lktv410-snapshot" "$OLDPWD/docs/lktv410.png")
echo "docs/lktv410.png"
