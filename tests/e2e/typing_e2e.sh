#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end, the typing a daily user does, through a real fcitx5 or IBus
# under Xvfb on a session bus of its own, with a home of its own. 青松 is
# registered by qsinst; slot 1 holds "tai5-oan5 台灣", slot 21 (ib) the
# digit-led "2day 今仔日" and "88 青". The candidate order is "most recently
# chosen first", so the recent choices are being written.
#   1. A password entry (shown as text) and, on IBus, a PIN entry get every
#      key as typed, and nothing is written to the recent choices.
#   2. In a GTK 3 text view: lone digits and numbers, Num Lock and keypad
#      digits, Tab, Shift+letter, editing inside the typed key.
#   3. In xterm (XIM): a number and Return reach the shell as typed.
#   4. On IBus, with the editor given: a focus-out mid-composition in a Qt
#      program keeps the typed text, each time.
#
#   typing_e2e.sh fcitx5|ibus QSINST QS32IME QS32ZD ZDBUILD GTKCLIENT [LKTV410]
set -euo pipefail
framework="$1" qsinst="$2" qs32ime="$3" qs32zd="$4" zdbuild="$5" gtkclient="$6" lktv410="${7:-}"
tools=(Xvfb xdotool xterm dbus-daemon dbus-send)
[ "$framework" = fcitx5 ] && tools+=(fcitx5) || tools+=(ibus-daemon ibus)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/desktop.sh"
begin_run
fail() {
  echo "FAIL: $*"
  echo "--- framework log"; tail -30 "$work/framework.log" 2>/dev/null || true
  exit 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
unset QISONG_DRIVES QISONG_SYSTEM_DIR IBUS_COMPONENT_PATH GSETTINGS_BACKEND
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
qisong="$XDG_DATA_HOME/qisong/drives/c/qisong"
mkdir -p "$qisong" "$XDG_DATA_HOME/qisong/drives/c/WINDOWS/SYSTEM32"
cp "$qs32ime" "$qisong/qs32.ime"
cp "$qs32zd" "$qisong/qs32zd.dll"
printf 'tai5-oan5 \xa5\x78\xc6\x57\r\n' >"$qisong/lkt-qs1.txt"
printf '2day \xa4\xb5\xa5\x4a\xa4\xe9\r\n88 \xab\x43\r\n' >"$qisong/lkt-ib1.txt"
(cd "$qisong" && "$zdbuild" --slot=1 >/dev/null && "$zdbuild" --slot=21 >/dev/null) ||
  fail "zdbuild did not build the slots"
mkdir -p "$XDG_CONFIG_HOME/fcitx5/conf"
printf 'CandidateOrder="Most recently chosen first"\n' >"$XDG_CONFIG_HOME/fcitx5/conf/qisong.conf"
recent="$XDG_DATA_HOME/qisong/recent-choices"

start_display
start_session_bus
status=0
"$qsinst" >/dev/null || status=$?
[ "$status" -eq 4 ] || fail "qsinst exit status $status"

if [ "$framework" = fcitx5 ]; then
  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
  }
  fcitx5 -D --disable=wayland,waylandim,notificationitem,kimpanel >>"$work/framework.log" 2>&1 &
  pids+=($!)
  waitfor 15 owned || fail "fcitx5 did not take its bus name"
  engine() {
    dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
      org.fcitx.Fcitx.Controller1.CurrentInputMethod 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p'
  }
  qisong_on() {
    dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
      org.fcitx.Fcitx.Controller1.SetCurrentIM string:qisong >/dev/null
    waitfor 5 eval '[ "$(engine)" = qisong ]' || fail "the input method is not on: $(engine)"
  }
  export GTK_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
else
  export IBUS_COMPONENT_PATH="$XDG_DATA_HOME/ibus/component:/usr/share/ibus/component"
  export IBUS_ADDRESS="unix:path=$work/ibus" GSETTINGS_BACKEND=memory
  ibus-daemon --verbose --panel=disable --xim --emoji-extension=disable --cache=none \
    --address="$IBUS_ADDRESS" >>"$work/framework.log" 2>&1 &
  pids+=($!)
  waitfor 15 ibus list-engine --name-only >/dev/null 2>&1 || fail "ibus-daemon did not come up"
  waitfor 10 eval 'ibus list-engine --name-only 2>/dev/null | grep -qx qisong' ||
    fail "ibus does not list qisong"
  qisong_on() {
    ibus engine qisong >/dev/null 2>&1 || true
    waitfor 5 eval '[ "$(ibus engine 2>/dev/null)" = qisong ]' || fail "engine: $(ibus engine 2>&1)"
  }
  export GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus
fi

# open KIND FILE: a GTK window of that kind, focused, with 青松 on (fcitx5
# itself may keep a password field to the keyboard: then with that).
open() {
  "$gtkclient" "$2" "$1" 2>>"$work/gtk.log" &
  pids+=($!)
  window=$(xdotool search --sync --limit 1 --onlyvisible --pid "${pids[-1]}" 2>/dev/null | head -1)
  [ -n "$window" ] || fail "no GTK $1 window"
  waitfor 5 xdotool windowfocus --sync "$window" 2>/dev/null || fail "cannot focus the $1 window"
  sleep 0.8
  if [ "$1" = text ] || [ "$framework" = ibus ]; then qisong_on; else (qisong_on) >/dev/null || true; fi
}
# press KEY...: each a key for xdotool, or "type:TEXT".
press() {
  for k in "$@"; do
    case "$k" in
      type:*) xdotool type --delay 50 "${k#type:}" ;;
      *) xdotool key --delay 50 "$k" ;;
    esac
    sleep 0.1
  done
}
# expect FILE TEXT WHAT: the field holds exactly TEXT.
expect() {
  printf '%s' "$2" >"$work/expected"
  waitfor 5 cmp -s "$work/expected" "$1" || fail "$3: the field holds [$(cat "$1" 2>&1)], not [$2]"
}

# 1. Password fields: the keys as typed, nothing composed or recorded.
kinds=(password)
[ "$framework" = ibus ] && kinds+=(pin)
for kind in "${kinds[@]}"; do
  open "$kind" "$work/$kind.txt"
  press type:taioan space type:tai5 comma type:2 space shift+t
  expect "$work/$kind.txt" "taioan tai5,2 T" "a $kind field"
  kill "${pids[-1]}"
done
sleep 0.5
[ ! -e "$recent" ] || fail "a password field wrote the recent choices: $(od -c "$recent")"

# 2. The typing cases in a text view, each in an empty view.
: >"$work/text.txt"
open text "$work/text.txt"
cases=(
  "a lone digit that begins a key|type:2 space type:apples space|2 apples "
  "its completion when chosen|type:2 alt+1|今仔日"
  "a number equal to a key|type:88 space|青"
  "punctuation after a number|type:12 comma|12，"
  "Num Lock mid-key|type:tai Num_Lock Num_Lock type:oan space|台灣"
  "a keypad digit after a key|type:taioan Num_Lock KP_5 Num_Lock|台灣5"
  "Tab commits the candidate|type:taioan Tab|台灣"
  "Shift+letter|type:taioan shift+t|台灣T"
  "a byte at the caret|type:taoan Left Left Left type:i space|台灣"
  "Home and Delete|type:xtaioan Home Delete space|台灣"
  "BackSpace before the caret|type:taiioan Left Left Left BackSpace End space|台灣"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what keys text <<<"$c"
  xdotool key ctrl+a BackSpace
  expect "$work/text.txt" "" "emptying the view before '$what'"
  # shellcheck disable=SC2086
  press $keys
  expect "$work/text.txt" "$text" "$what"
done
[ -s "$recent" ] || fail "the choices in the text view were not recorded"

# 3. A number and Return in a terminal reach the shell's line.
xterm -xrm 'XTerm*inputMethod: '"${XMODIFIERS#@im=}" -title xtermclient \
  -e sh -c "stty -icanon -echo; exec cat >>'$work/xterm.txt'" 2>>"$work/gtk.log" &
pids+=($!)
window=$(xdotool search --sync --limit 1 --onlyvisible --name "^xtermclient$" 2>/dev/null | head -1)
[ -n "$window" ] || fail "no xterm window"
waitfor 5 xdotool windowfocus --sync "$window" 2>/dev/null || fail "cannot focus xterm"
sleep 1
qisong_on
press type:123 Return type:2 Return
expect "$work/xterm.txt" $'123\n2\n' "a number and Return in xterm"

# 4. Qt's IBus plugin drops the commit IBus makes at a focus-out.
if [ "$framework" = ibus ] && [ -n "$lktv410" ]; then
  (cd "$qisong" && QT_IM_MODULE=ibus QT_QPA_PLATFORM=xcb exec "$lktv410") 2>>"$work/gtk.log" &
  pids+=($!)
  editor=$(xdotool search --sync --limit 1 --onlyvisible --name "^lktv410  " 2>/dev/null | head -1)
  [ -n "$editor" ] || fail "no editor window"
  printf 'tai5-oan5 \xa5\x78\xc6\x57\r\n' >"$work/slot1"
  for round in 1 2; do
    waitfor 5 xdotool windowfocus --sync "$editor" 2>/dev/null || fail "cannot focus the editor"
    sleep 1
    qisong_on
    xdotool key ctrl+End
    press type:taioan
    sleep 0.3
    xdotool windowfocus --sync "$window"
    sleep 0.7
    xdotool windowfocus --sync "$editor"
    sleep 0.7
    xdotool key F2
    printf 'taioan' >>"$work/slot1"
    waitfor 5 cmp -s "$work/slot1" "$qisong/lkt-qs1.txt" ||
      fail "after focus-out $round the editor saved: $(od -c "$qisong/lkt-qs1.txt" | tail -3)"
  done
fi
echo "PASS"
