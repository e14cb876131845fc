#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs test cases of a GoogleTest program as a throwaway unprivileged user:
# the cases that root would pass for the wrong reason (root may write any
# file and folder). Exit 77, skipped, when not root or when no account can be
# made; a case that skips as that user too is a failure. The account is
# with-account's: removed when this ends, or after a crash by the next run.
#   as-unprivileged-user.sh WITH-ACCOUNT PROGRAM FILTER
set -euo pipefail
with_account=$1 program=$2 filter=$3
[ "$(id -u)" -eq 0 ] || { echo "not root: the cases ran as this user already"; exit 77; }
command -v runuser >/dev/null || exit 77

if [ -z "${QISONG_ACCOUNT:-}" ]; then
  work=$(mktemp -d /tmp/qisong-unprivileged.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  status=0
  QISONG_UNPRIVILEGED_WORK="$work" "$with_account" "$work/home" "$0" "$@" || status=$?
  exit "$status"
fi

user=$QISONG_ACCOUNT work=$QISONG_UNPRIVILEGED_WORK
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
