#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end: the real ibus-setup-qisong on an Xvfb display, a key typed
# into it with xdotool, the change found in the settings file, Escape
# closing it; and without
# a display it says so and exits with 3.
#   setup_e2e.sh IBUS_SETUP_QISONG
set -euo pipefail
setup=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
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
  [ -s "$work/setup.log" ] && sed 's/^/  setup: /' "$work/setup.log"
  exit 1
}
source "$(dirname "$0")/desktop.sh"
export XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
conf="$XDG_CONFIG_HOME/fcitx5/conf/qisong.conf"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$setup" >"$work/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "without a display: status $status"
grep -q "no display" "$work/nodisplay.log" || fail "without a display it said: $(cat "$work/nodisplay.log")"

start_display
"$setup" >"$work/setup.log" 2>&1 &
setup_pid=$!
pids+=($setup_pid)
window=$(timeout 20 xdotool search --sync --onlyvisible --limit 1 --name 'Qisong' | head -n 1) || fail "no settings window"
[ -n "$window" ] || fail "no settings window"
xdotool windowfocus --sync "$window"
# The first control, the page size, has the focus: Down takes it from 9 to 8.
xdotool key Down
waitfor 10 grep -qx 'PageSize=8' "$conf" 2>/dev/null || fail "the change was not saved: $(cat "$conf" 2>&1)"
grep -qx 'Chooser=Alt' "$conf" || fail "the other settings: $(cat "$conf")"
# Escape closes the window and ends the program.
xdotool key Escape
waitfor 10 sh -c "! kill -0 $setup_pid 2>/dev/null" || fail "Escape did not close the window"
status=0
wait "$setup_pid" || status=$?
[ "$status" -eq 0 ] || fail "closed with status $status"
echo "PASS: the settings window saves what is typed into it"
