#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end: the real lktv410 under Xvfb with a drive root of its own.
# Types a few lines with xdotool, pastes the X selection with the middle
# button, presses F5 (save and build), closes the
# window from its menu, then checks the data file, the dictionary, the
# settings file and the dictionary-changed flag, which a second process
# holding the library reads.
#
#   editor_e2e.sh LKTV410 ZDDUMP FLAGCLIENT QS32ZD
set -euo pipefail
lktv410="$1" zddump="$2" flagclient="$3" qs32zd="$4"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export QISONG_DRIVES="$work/drives" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$QISONG_DRIVES/c/qisong" "$QISONG_DRIVES/c/WINDOWS/SYSTEM32"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
cp "$qs32zd" "$QISONG_DRIVES/c/WINDOWS/SYSTEM32/qs32zd.dll"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# A holder of the flag library for the whole run, spoken to through a FIFO.
mkfifo "$work/ask"
"$flagclient" "$QISONG_DRIVES/c/WINDOWS/SYSTEM32/qs32zd.dll" <"$work/ask" >"$work/answers" &
pids+=($!)
exec 4>"$work/ask"

(cd "$QISONG_DRIVES/c/qisong" && QT_QPA_PLATFORM=xcb exec "$lktv410") 2>"$work/editor.log" &
editor=$!
pids+=($editor)
window=$(xdotool search --sync --limit 1 --name "^lktv410  " 2>/dev/null | head -1)
[ -n "$window" ] || fail "no editor window"
xdotool windowfocus --sync "$window"
sleep 0.5

xdotool type --delay 30 "ka1 ka"
xdotool key Return
xdotool type --delay 30 "a1-kong1	akong"
xdotool key Return
xdotool type --delay 30 "// a comment"
# Selecting sets the X selection; the middle button pastes it where it clicks
# (below the last line: at the end of the text).
xdotool key shift+Home
sleep 0.2
xdotool key End Return
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 200 $((HEIGHT - 60)) click 2
sleep 0.3
xdotool key F5
sleep 1
xdotool key alt+f
sleep 0.3
xdotool key x
for _ in $(seq 100); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor" 2>/dev/null && fail "the editor did not close: $(cat "$work/editor.log")"
wait "$editor" || fail "the editor ended with status $?"

qisong="$QISONG_DRIVES/c/qisong"
printf 'ka1 ka\r\na1-kong1\takong\r\n// a comment\r\n// a comment' | cmp - "$qisong/lkt-qs1.txt" ||
  fail "data file: $(od -c "$qisong/lkt-qs1.txt" | head)"
"$zddump" "$qisong/lkt-qs1.zd" >"$work/dump" || fail "dictionary: $(cat "$work/dump")"
grep -q "^a1-kong1	akong$" "$work/dump" && grep -q "^ka1	ka$" "$work/dump" || fail "entries: $(cat "$work/dump")"
printf "//lktv4.ini, unless you know what you are doing, don't change this file, but deleting this file is alright\r\nf=1\r\ns=%d\r\n" 50 |
  cmp - "$qisong/lktv4.ini" || fail "settings: $(od -c "$qisong/lktv4.ini")"
echo get >&4
sleep 0.3
[ "$(sed -n 2p "$work/answers")" = "1" ] || fail "flag: $(cat "$work/answers")"
echo "PASS"
