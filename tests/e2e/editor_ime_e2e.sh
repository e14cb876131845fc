#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end with a real input method: the real lktv410 under Xvfb, with
# fcitx5 and its chewing (Zhuyin) engine on a session bus of the test's own.
# At the end of line 2 of a slot it types w96j0 and a space (tai2 uan1),
# chooses 臺灣 among the candidates and saves with F2; the data file must
# then hold the Big5 bytes bb 4f c6 57 there. While the text is being
# composed, nothing of the screen may change but the caret line.
#
#   editor_ime_e2e.sh LKTV410
set -euo pipefail
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool fcitx5 dbus-daemon dbus-send xwd xwdtopnm pamarith pnmcrop pamfile; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
compgen -G "/usr/lib/*/fcitx5/libchewing.so" >/dev/null || skip "fcitx5-chewing is not installed"
compgen -G "/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so" >/dev/null ||
  skip "fcitx5-frontend-qt6 is not installed"
lktv410="$(realpath "$1")"

work="$(mktemp -d)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP_E2E:-}" ] && echo "kept: $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; tail -20 "$log"; done
  exit 1
}
until_true() {  # until_true TRIES COMMAND...: polls every tenth of a second
  local tries="$1"
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Everything of the user's is the test's own, and set before the bus starts,
# so that the bus and all it starts see the same.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/run"
export QISONG_DRIVES="$work/drives" LANG=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$QISONG_DRIVES/c/qisong"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# Chewing is the input method of the one group; it is off until the
# trigger key turns it on in the editor's input context.
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=chewing

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=chewing
Layout=

[GroupOrder]
0=Default
EOF
cat >"$XDG_CONFIG_HOME/fcitx5/config" <<'EOF'
[Hotkey/TriggerKeys]
0=Control+space

[Behavior]
ActiveByDefault=False
ShareInputState=No
ShowInputMethodInformation=False
EOF

dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" 2>"$work/dbus.log" &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
until_true 50 test -S "$XDG_RUNTIME_DIR/bus" || fail "no session bus"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_true 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

fcitx5 -D --disable=wayland,waylandim,notificationitem,kimpanel >"$work/fcitx5.log" 2>&1 &
pids+=($!)
# Asked on the bus: fcitx5-remote would start a second daemon by activation.
owned() {
  local reply
  reply=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null) || return 1
  [[ $reply == *"boolean true"* ]]
}
until_true 150 owned || fail "fcitx5 did not come up on the bus"

qisong="$QISONG_DRIVES/c/qisong"
printf 'ka1 \xae\x61\r\ntai5-oan5 \r\n' >"$qisong/lkt-qs1.txt"
for i in 3 4 5 6 7 8 9 10 11 12; do printf 'line%d \xae\x61\r\n' "$i" >>"$qisong/lkt-qs1.txt"; done

(cd "$qisong" && QT_QPA_PLATFORM=xcb QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx exec "$lktv410") 2>"$work/editor.log" &
editor=$!
pids+=($editor)
window=$(timeout 20 xdotool search --sync --limit 1 --name "^lktv410  " 2>/dev/null) || true
[ -n "$window" ] || fail "no editor window"
ask() {  # ask METHOD: the daemon's answer
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller "org.fcitx.Fcitx.Controller1.$1" 2>/dev/null
}
# The editor's input context, focused, before the trigger key is pressed. A
# focus that came before the context was made is not seen: take the focus
# away, long enough for the editor to lose it (the pointer outside, so that
# it does not keep it), and give it back.
focused() {
  [[ $(ask DebugInfo) == *"program:lktv410 frontend:dbus"*"focus:1"* ]] && return 0
  xdotool mousemove 1000 750
  xdotool windowfocus --sync "$root" 2>/dev/null || true
  sleep 0.6
  xdotool windowfocus --sync "$window"
  sleep 0.3
  return 1
}
root=$(xdotool search --maxdepth 0 --name "" 2>/dev/null | head -1) || true  # the root window
xdotool windowfocus --sync "$window"
until_true 15 focused || fail "the editor has no focused input context: $(ask DebugInfo)"
xdotool key ctrl+Home Down End
xdotool key ctrl+space
chewing() { [[ $(ask CurrentInputMethod) == *'"chewing"'* ]]; }
until_true 50 chewing || fail "the trigger key did not turn chewing on: $(ask CurrentInputMethod)"
sleep 0.3

shot() { xwd -root -silent | xwdtopnm 2>/dev/null >"$work/$1.ppm"; }
shot before
xdotool type --delay 80 "w96j0 "
# The rows that changed while composing: one band, the caret line's.
changed_rows() {
  shot composing
  pamarith -difference "$work/before.ppm" "$work/composing.ppm" >"$work/difference.ppm"
  pnmcrop -black "$work/difference.ppm" >"$work/changed.ppm" 2>/dev/null || return 1
  band=$(pamfile "$work/changed.ppm" 2>/dev/null | sed -n 's/.* by \([0-9]*\) .*/\1/p')
  [ -n "$band" ]
}
band=""
until_true 30 changed_rows || fail "nothing was composed on the screen"
sleep 0.3
changed_rows || fail "the composed text went away"
[ "$band" -le 24 ] || fail "composing changed $band rows of the screen, more than the caret line"

# The phrase's candidates (台灣, 臺灣), the second chosen, Enter commits.
xdotool key Down
sleep 0.5
xdotool key 2
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key F2

expected="$work/expected.txt"
printf 'ka1 \xae\x61\r\ntai5-oan5 \xbb\x4f\xc6\x57\r\n' >"$expected"
for i in 3 4 5 6 7 8 9 10 11 12; do printf 'line%d \xae\x61\r\n' "$i" >>"$expected"; done
saved() { cmp -s "$expected" "$qisong/lkt-qs1.txt"; }
until_true 50 saved || fail "data file: $(od -An -tx1 "$qisong/lkt-qs1.txt" | head -3)"
echo "PASS"
