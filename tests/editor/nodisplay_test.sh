#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The launcher where the editor has no display to show its windows on: it
# says so in one line and exits with the editor's own status 3, not Qt's
# abort, the install directory prepared all the same. Neither a display
# that is not set nor one that cannot be reached; --version prepares nothing.
#   nodisplay_test.sh LAUNCHER
set -euo pipefail
launcher="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# NAME DISPLAY: a first start as a new user with that display ("" for none).
check() {
  local name=$1 display=$2 home="$work/$1" status=0
  local environment=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QISONG_DRIVES
    -u QISONG_SYSTEM_DIR HOME="$home" XDG_DATA_HOME="$home/share")
  [ -z "$display" ] || environment+=(DISPLAY="$display")
  mkdir -p "$home"
  env "${environment[@]}" "$launcher" >"$home/out" 2>"$home/err" || status=$?
  [ "$status" -eq 3 ] || fail "$name: status $status: $(cat "$home/err")"
  [ "$(wc -l <"$home/err")" -eq 1 ] && grep -q '^lktv410: needs a display' "$home/err" ||
    fail "$name: said: $(cat "$home/err")"
  [ ! -s "$home/out" ] || fail "$name: printed: $(cat "$home/out")"
  [ -s "$home/share/qisong/drives/c/qisong/lkt-qs1.zd" ] ||
    fail "$name: the install directory was not prepared"
}
check unset ""
# No X server listens on :65000; the tests' own Xvfb take the first free numbers.
[ ! -e /tmp/.X11-unix/X65000 ] || fail "an X server listens on :65000"
check unreachable :65000

mkdir "$work/version"
out=$(env HOME="$work/version" XDG_DATA_HOME="$work/version/share" "$launcher" --version) ||
  fail "--version failed"
[[ "$out" == "lktv410 (qisong) "* ]] || fail "--version printed: $out"
[ ! -e "$work/version/share" ] || fail "--version prepared the install directory"
echo "PASS"
