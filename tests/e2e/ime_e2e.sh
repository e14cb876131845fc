#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end, the loop a user lives in: a real fcitx5 under Xvfb on a
# session bus of its own, with a home of its own.
#   1. qsinst copies qs32.ime and qs32zd.dll and registers the input method:
#      before fcitx5 runs into its profile, which fcitx5 then starts with;
#      with fcitx5 running (descriptions and profile entry gone again) by
#      telling it over the bus.
#   2. The editor (Qt's fcitx5 plugin) opens slot 1, which holds
#      "tai5-oan5 台灣", and presses F5.
#   3. The input method is switched on; "taioan" and Space put 台灣 into
#      the editor.
#   4. Slot 2 is built with F5 now, after fcitx5 started; its key typed into
#      slot 1 gives its phrase at once.
#   5. F2 saves; slot 1's file holds the Big5 bytes.
#   6. Everyday typing (punctuation after a key, English words and spaces,
#      a capital, a switch-off mid-composition, Shift for Latin, F2 while
#      composing) in the editor, and the same keys in a GTK 3 text view of
#      the test's own when one is given.
#   7. A focus change mid-composition, in each.
#   8. A click on another slot's button while composing.
#   9. A user who never opened the editor: with no install directory the
#      engine types the phrase pack from its system dictionary
#      ("chhupinnthauboe" 厝邊頭尾, "taioan" 台灣 or 臺灣), in the GTK
#      text view when one is given.
#
#   ime_e2e.sh LKTV410 QSINST QS32IME QS32ZD PACKDICTIONARY [GTKTEXTCLIENT]
set -euo pipefail
lktv410="$1" qsinst="$2" qs32ime="$3" qs32zd="$4" pack="$5" gtkclient="${6:-}"
for tool in Xvfb xdotool fcitx5 dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/desktop.sh"
begin_run
fail() {
  echo "FAIL: $*"
  xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"${QISONG_E2E_SHOT:-/dev/null}" 2>/dev/null || true
  echo "--- fcitx5 log"; tail -40 "$work/fcitx5.log" 2>/dev/null || true
  echo "--- editor log"; tail -20 "$work/editor.log" 2>/dev/null || true
  exit 1
}

# Everything of the user's lives under $work, set before the bus starts.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
unset QISONG_DRIVES QISONG_SYSTEM_DIR
# The pack's system dictionary comes only in step 9: before it the engine
# has the user's slots alone.
export QISONG_PACK_DICTIONARY="$work/share/lkt-qs0.zd"
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
drives="$XDG_DATA_HOME/qisong/drives"
qisong="$drives/c/qisong"
mkdir -p "$qisong" "$drives/c/WINDOWS/SYSTEM32"
cp "$qs32ime" "$qisong/qs32.ime"
cp "$qs32zd" "$qisong/qs32zd.dll"
# Slot 1 holds "tai5-oan5 台灣", slot 2 "chheng1-chhiong5 青松" (Big5, CR LF).
printf 'tai5-oan5 \xa5\x78\xc6\x57' >"$qisong/lkt-qs1.txt"
printf 'chheng1-chhiong5 \xab\x43\xaa\x51' >"$qisong/lkt-qs2.txt"

start_display
start_session_bus

holds() { cmp -s "$1" "$2"; }
current() { [ "$(controller CurrentInputMethod 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p')" = "$1" ]; }

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
controller() {
  local method="$1"
  shift
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    "org.fcitx.Fcitx.Controller1.$method" "$@"
}

fcitx=""
start_fcitx5() {
  fcitx5 -D --verbose='*=4' --disable=wayland,waylandim,notificationitem,kimpanel >>"$work/fcitx5.log" 2>&1 &
  fcitx=$!
  pids+=($fcitx)
  waitfor 15 owned || fail "fcitx5 did not take its bus name"
}
in_group() {
  controller InputMethodGroupInfo string:Default >"$work/group" 2>&1 &&
    grep -q '"qisong"' "$work/group" && grep -q '"keyboard-us"' "$work/group"
}
profile="$XDG_CONFIG_HOME/fcitx5/profile"

# 1. Registration before fcitx5 runs goes into its profile.
status=0
"$qsinst" || status=$?
[ "$status" -eq 4 ] || fail "qsinst exit status $status"
grep -q '^Name=qisong$' "$profile" || fail "profile: $(cat "$profile" 2>&1)"
start_fcitx5
in_group || fail "fcitx5 started without qisong: $(cat "$work/group")"
# fcitx5 writes its profile as it ends; then qisong goes out of it again.
kill "$fcitx"
wait "$fcitx" || true
waitfor 10 eval '! owned' || fail "fcitx5 did not end"
awk 'BEGIN { RS = ""; ORS = "\n\n" } !/\nName=qisong\n/' "$profile" >"$work/profile" && mv "$work/profile" "$profile"
rm "$XDG_DATA_HOME/fcitx5/addon/qisong.conf" "$XDG_DATA_HOME/fcitx5/inputmethod/qisong.conf"
start_fcitx5
in_group && fail "qisong is still in the group"
# With fcitx5 running it is told; a second registration gives the same handle.
status=0
"$qsinst" || status=$?
[ "$status" -eq 4 ] || fail "qsinst exit status $status with fcitx5 running"
status=0
"$qsinst" || status=$?
[ "$status" -eq 4 ] || fail "second qsinst exit status $status"
waitfor 5 in_group || fail "qisong not in the group: $(cat "$work/group")"

# 2. The editor on slot 1, F5.
(cd "$qisong" && QT_QPA_PLATFORM=xcb QT_IM_MODULE=fcitx exec "$lktv410") 2>"$work/editor.log" &
editor=$!
pids+=($editor)
window=$(xdotool search --sync --limit 1 --name "^lktv410  " 2>/dev/null | head -1)
[ -n "$window" ] || fail "no editor window"
xdotool windowfocus --sync "$window"
sleep 1
xdotool key F5
waitfor 10 test -s "$qisong/lkt-qs1.zd" || fail "slot 1 was not built"

# 3. The input method on, the key typed, Space commits.
xdotool key ctrl+space
waitfor 5 current qisong || fail "the input method is not on: $(controller CurrentInputMethod 2>&1)"
xdotool key ctrl+End Return
xdotool type --delay 40 taioan
sleep 0.3
xdotool key space
sleep 0.3
xdotool key F2
printf 'tai5-oan5 \xa5\x78\xc6\x57\r\n\xa5\x78\xc6\x57' >"$work/step3"
waitfor 10 holds "$work/step3" "$qisong/lkt-qs1.txt" || fail "after taioan, slot 1 holds: $(od -c "$qisong/lkt-qs1.txt")"
grep -q "Loaded addon qisong" "$work/fcitx5.log" || fail "fcitx5 did not load qs32.ime"

# 4. Slot 2 built now (its button; F5), then its key typed into slot 1.
xdotool mousemove --window "$window" 112 34 click 1
sleep 0.7
xdotool key F5
waitfor 10 test -s "$qisong/lkt-qs2.zd" || fail "slot 2 was not built"
xdotool mousemove --window "$window" 96 34 click 1
sleep 0.7
xdotool key ctrl+End Return
xdotool type --delay 40 chhengchhiong
sleep 0.3
xdotool key space
sleep 0.3

# 5. F2 saves the Big5 bytes.
xdotool key F2
printf 'tai5-oan5 \xa5\x78\xc6\x57\r\n\xa5\x78\xc6\x57\r\n\xab\x43\xaa\x51' >"$work/step5"
waitfor 10 holds "$work/step5" "$qisong/lkt-qs1.txt" || fail "slot 1 holds: $(od -c "$qisong/lkt-qs1.txt")"

# 6. The same typing cases in each program; the last key is the program's
# own (F2 saves in the editor, Ctrl+End moves the caret in GTK), pressed while
# composing.
typed="台灣，hi yo 台灣Ttaioanok tai"
type_cases() {
  xdotool type --delay 40 taioan
  xdotool key comma
  xdotool type --delay 40 hi
  xdotool key space
  xdotool type --delay 40 yo
  xdotool key space
  xdotool type --delay 40 tai
  xdotool key shift+t
  xdotool type --delay 40 taioan
  xdotool key ctrl+space
  waitfor 5 current keyboard-us || fail "ctrl+space did not switch off: $(controller CurrentInputMethod 2>&1)"
  xdotool key ctrl+space
  waitfor 5 current qisong || fail "ctrl+space did not switch on again"
  xdotool key Shift_R
  xdotool type --delay 40 ok
  xdotool key space Shift_R
  xdotool type --delay 40 tai
  sleep 0.3
  xdotool key "$1"
}
xdotool key ctrl+End Return
type_cases F2
{ cat "$work/step5"; printf '\r\n%s' "$typed" | iconv -f utf-8 -t big5; } >"$work/step6"
waitfor 10 holds "$work/step6" "$qisong/lkt-qs1.txt" ||
  fail "after the typing cases, slot 1 holds: $(iconv -f big5 -t utf-8 "$qisong/lkt-qs1.txt" | od -c | tail -5)"

if [ -n "$gtkclient" ]; then
  GTK_IM_MODULE=fcitx "$gtkclient" "$work/gtk.txt" 2>"$work/gtk.log" &
  pids+=($!)
  gtkwindow=$(xdotool search --sync --limit 1 --onlyvisible --name "^gtkclient$" 2>/dev/null | head -1)
  [ -n "$gtkwindow" ] || fail "no GTK window"
  xdotool windowfocus --sync "$gtkwindow"
  sleep 1
  current qisong || xdotool key ctrl+space
  waitfor 5 current qisong || fail "the input method is not on in the GTK client"
  type_cases ctrl+End
  printf '%s' "$typed" >"$work/gtk.expected"
  waitfor 10 holds "$work/gtk.expected" "$work/gtk.txt" ||
    fail "the GTK text view holds: $(cat "$work/gtk.txt" 2>&1)"

  # 7. The focus moving away mid-composition keeps the typing, in GTK ...
  xdotool type --delay 40 taigi
  sleep 0.3
  xdotool windowfocus --sync "$window"
  printf '%staigi' "$typed" >"$work/gtk.expected"
  waitfor 10 holds "$work/gtk.expected" "$work/gtk.txt" ||
    fail "after a focus-out the GTK text view holds: $(cat "$work/gtk.txt" 2>&1)"
  # ... and in Qt.
  sleep 0.5
  current qisong || fail "the editor's input method is not 青松 any more"
  xdotool type --delay 40 taigi
  sleep 0.3
  xdotool windowfocus --sync "$gtkwindow"
  sleep 0.5
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key F2
  { cat "$work/step6"; printf 'taigi'; } >"$work/step7"
  waitfor 10 holds "$work/step7" "$qisong/lkt-qs1.txt" ||
    fail "after a focus-out, slot 1 holds: $(od -c "$qisong/lkt-qs1.txt" | tail -4)"
fi

# 8. A click on another slot's button while composing: the typed text is
# committed first, so the unsaved-changes question comes, and 取消 (Esc)
# keeps slot 1 with the text, which F2 saves.
# The text is saved, so only the committed composition can make it changed.
xdotool windowraise "$window"
xdotool windowfocus --sync "$window"
sleep 0.5
current qisong || xdotool key ctrl+space
waitfor 5 current qisong || fail "the input method is not on before step 8"
xdotool key F2 ctrl+End
xdotool type --delay 40 taioan
sleep 0.3
xdotool mousemove --window "$window" 112 34 click 1
question=$(timeout 10 xdotool search --sync --limit 1 --onlyvisible --name "對照表詞庫" 2>/dev/null | head -1 || true)
[ -n "$question" ] || fail "a slot switch while composing asked nothing"
xdotool windowfocus --sync "$question" key Escape
sleep 0.7
xdotool windowfocus --sync "$window"
xdotool key F2
waitfor 10 sh -c '[ "$(tail -c 6 "$1")" = taioan ] && [ "$(tail -c 12 "$1")" != taioantaioan ]' \
  _ "$qisong/lkt-qs1.txt" ||
  fail "the text typed before the switch: $(od -c "$qisong/lkt-qs1.txt" | tail -3)"

# 9. No install directory, the pack's system dictionary in place; a focus
# change has the engine look at the files again.
if [ -n "$gtkclient" ]; then
  mv "$qisong" "$qisong.away"
  mkdir -p "$work/share" && cp "$pack" "$QISONG_PACK_DICTIONARY"
  xdotool windowfocus --sync "$gtkwindow"
  sleep 0.5
  current qisong || xdotool key ctrl+space
  waitfor 5 current qisong || fail "the input method is not on before step 9"
  xdotool type --delay 40 chhupinnthauboe
  sleep 0.3
  xdotool key space
  xdotool type --delay 40 taioan
  sleep 0.3
  xdotool key space
  waitfor 10 grep -Eqx "${typed}taigi厝邊頭尾(台灣|臺灣)" "$work/gtk.txt" ||
    fail "with the pack alone, the GTK text view holds: $(cat "$work/gtk.txt" 2>&1)"
fi
echo "PASS"
