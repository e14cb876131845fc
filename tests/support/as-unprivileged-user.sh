#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs test cases of a GoogleTest program as a throwaway unprivileged user:
# the cases that root would pass for the wrong reason (root may write any
# file and folder). Exit 77, skipped, when not root or when no account can be
# made; a case that skips as that user too is a failure.
set -euo pipefail
program=$1 filter=$2
[ "$(id -u)" -eq 0 ] || { echo "not root: the cases ran as this user already"; exit 77; }
command -v useradd >/dev/null && command -v runuser >/dev/null || exit 77

user="qsunpriv$$"
work=$(mktemp -d /tmp/qisong-unprivileged.XXXXXX)
cleanup() { userdel "$user" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
useradd --no-create-home --home-dir "$work/home" --shell /usr/sbin/nologin "$user" || exit 77
chmod 755 "$work"
mkdir "$work/home" "$work/tmp"
chown "$user" "$work/home" "$work/tmp"
# A copy the user may run, wherever the build tree lies.
install -m 755 "$program" "$work/program"

status=0
out=$(runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp" \
  LANG=C LC_ALL=C "$work/program" --gtest_filter="$filter" 2>&1) || status=$?
echo "$out"
[ "$status" -eq 0 ] || exit 1
if grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "skipped as an unprivileged user too"
  exit 1
fi
grep -q '^\[  PASSED  \] [1-9]' <<<"$out"
