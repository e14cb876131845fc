#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# A user's session where the packages are installed, on an Xvfb and a
# session bus of its own; run by install.sh as that user.
#   user.sh first      a new user: fcitx5 lists 青松 from the system folders
#                      alone; the editor starts from the desktop entry's
#                      command and prepares his tables (samples, slot 10
#                      with the phrase pack, the modules, the first
#                      dictionaries); 台灣 and a word of the phrase pack type
#                      into it through fcitx5; qsinst and qsreg register
#                      him, with no fcitx5 description of his own; IBus
#                      lists 青松, and the same words type through it.
#   user.sh upgraded   the same user after an upgrade: the same typing, and
#                      the engine his fcitx5 loaded is the system's, as the
#                      upgrade installed it.
set -euo pipefail
mode=$1
source /srv/qisong/tests/desktop.sh
begin_run
fail() {
  echo "FAIL: $*"
  for log in fcitx5 editor ibus; do
    [ -s "$work/$log.log" ] && { echo "--- $log log"; tail -30 "$work/$log.log"; }
  done
  exit 1
}
qisong="$HOME/.local/share/qisong/drives/c/qisong"

# On a line of its own at the end of slot 1, in the focused editor: taioan
# and chhupinnthauboe of the phrase pack, each taken with Space; then F2.
type_words() {
  xdotool key ctrl+End Return
  xdotool type --delay 40 taioan
  sleep 0.3
  xdotool key space Return
  xdotool type --delay 40 chhupinnthauboe
  sleep 0.3
  xdotool key space
  sleep 0.3
  xdotool key F2
}
# typed N: whether slot 1 ends in N of those lines, 台灣 CR LF 厝邊頭尾 in
# Big5, one after the other.
typed() {
  local LC_ALL=C
  local words=$'\xa5\x78\xc6\x57\r\n\xad\xed\xc3\xe4\xc0\x59\xa7\xc0' expected="" i
  for ((i = 0; i < $1; i++)); do expected+="${expected:+$'\r\n'}$words"; done
  [ "$(tail -c "${#expected}" "$qisong/lkt-qs1.txt" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = \
    "$(printf '%s' "$expected" | od -An -tx1 | tr -d ' \n')" ]
}

start_display
start_session_bus

controller() {
  local method="$1"
  shift
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    "org.fcitx.Fcitx.Controller1.$method" "$@"
}
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# The user's choice of input methods (fcitx5's configuration tool writes
# this): the keyboard, then 青松.
mkdir -p "$HOME/.config/fcitx5"
printf '%s\n' '[Groups/0]' 'Name=Default' 'Default Layout=us' 'DefaultIM=keyboard-us' '' \
  '[Groups/0/Items/0]' 'Name=keyboard-us' 'Layout=' '' '[Groups/0/Items/1]' 'Name=qisong' \
  'Layout=' '' '[GroupOrder]' '0=Default' >"$HOME/.config/fcitx5/profile"
fcitx5 -D --verbose='*=4' --disable=wayland,waylandim,notificationitem,kimpanel \
  >"$work/fcitx5.log" 2>&1 &
fcitx5=$!
pids+=("$fcitx5")
waitfor 15 owned org.fcitx.Fcitx5 || fail "fcitx5 did not take its bus name"

if [ "$mode" = first ]; then
  echo "== fcitx5 lists 青松 from the system folders"
  controller AvailableInputMethods >"$work/available" 2>&1 || fail "AvailableInputMethods"
  if ! grep -q '"qisong"' "$work/available" || ! grep -q '"青松"' "$work/available"; then
    fail "fcitx5 does not list 青松: $(cat "$work/available")"
  fi
  for f in "$HOME"/.local/share/fcitx5/{addon,inputmethod}/qisong.conf; do
    [ ! -e "$f" ] || fail "the user has fcitx5 descriptions of his own: $f"
  done
fi

echo "== the editor from the desktop entry"
command=$(sed -n 's/^Exec=//p' /usr/share/applications/lktv410.desktop)
[ -n "$command" ] || fail "no Exec= in the desktop entry"
(cd / && QT_QPA_PLATFORM=xcb QT_IM_MODULE=fcitx exec $command) >"$work/editor.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --limit 1 --name "^lktv410  " 2>/dev/null | head -1) || true
[ -n "$window" ] || fail "no editor window"
if [ "$mode" = first ]; then
  for f in lkt-qs1.txt lkt-food.txt lkt-qs0.txt lkt-qs1.zd lkt-qs0.zd qs32zd.dll qs32.ime; do
    [ -e "$qisong/$f" ] || fail "the first start made no $f: $(ls -l "$qisong")"
  done
  [ -e "$HOME/.local/share/qisong/drives/c/WINDOWS/SYSTEM32/qs32zd.dll" ] ||
    fail "no qs32zd.dll in the system directory"
  zdlookup --slots taioan | grep -q 'lkt-qs1$' || fail "taioan is not in slot 1"
  zdlookup --slots --prefix chhu3-pinn1 | grep -q $'厝邊頭尾\tlkt-qs0$' ||
    fail "the phrase pack is not in slot 10: $(zdlookup --slots --prefix chhu3-pinn1 2>&1)"
fi

echo "== typing through fcitx5: taioan, and chhupinnthauboe of the phrase pack"
xdotool windowfocus --sync "$window"
sleep 1
xdotool key ctrl+space
current() { [ "$(controller CurrentInputMethod 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p')" = qisong ]; }
waitfor 5 current || fail "the input method is not on: $(controller CurrentInputMethod 2>&1)"
type_words
waitfor 10 typed 1 || fail "slot 1 ends in: $(tail -c 40 "$qisong/lkt-qs1.txt" | od -c)"
grep -q "Loaded addon qisong" "$work/fcitx5.log" || fail "fcitx5 did not load the engine"

if [ "$mode" = upgraded ]; then
  echo "== the engine fcitx5 loaded is the upgraded system's"
  system="/usr/lib/$MULTIARCH/fcitx5/qisong.so"
  # Every file of 青松's engine that fcitx5 runs code of: the system's, as it
  # is on the disk now (the same inode), and no copy.
  loaded=$(awk '$2 ~ /x/ && $6 ~ /qisong|qs32/ { print $5, $6 ($7 == "" ? "" : " " $7) }' \
    "/proc/$fcitx5/maps" | sort -u)
  [ -n "$loaded" ] || fail "fcitx5 maps no engine of 青松"
  [ "$loaded" = "$(stat -L -c %i "$system") $system" ] ||
    fail "the user's fcitx5 loaded, instead of the upgraded $system: $loaded"
  exit 0
fi

echo "== qsinst registers per user"
status=0
qsinst || status=$?
[ "$status" -eq 4 ] || fail "qsinst exit status $status"
# The package's engine is everyone's: no description of the user's stands
# before the system's.
for f in "$HOME"/.local/share/fcitx5/{addon,inputmethod}/qisong.conf; do
  [ ! -e "$f" ] || fail "qsinst wrote a description of the user's over the package's: $f"
done
status=0
qsreg || status=$?
[ "$status" -eq 4 ] || fail "qsreg exit status $status"

# fcitx5 and the editor end here: fcitx5 holds IBus's bus name for IBus
# clients, so that an ibus-daemon would not start beside it.
for ((i = ${#pids[@]} - 1; i >= 2; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
wait "${pids[@]:2}" 2>/dev/null || true
pids=("${pids[@]:0:2}")
waitfor 10 eval '! owned org.fcitx.Fcitx5 && ! owned org.freedesktop.IBus' ||
  fail "fcitx5 did not let go of its bus names"

echo "== IBus lists 青松 from the system folders"
ibus-daemon --panel=disable --xim >"$work/ibus.log" 2>&1 &
pids+=($!)
engines() { ibus list-engine >"$work/engines" 2>/dev/null; }
waitfor 20 engines || fail "ibus-daemon did not answer$(kill -0 "${pids[-1]}" 2>/dev/null ||
  echo ": it has ended")"
grep -q '^ *qisong - 青松' "$work/engines" || fail "IBus does not list 青松: $(cat "$work/engines")"

echo "== typing through IBus: taioan, and chhupinnthauboe of the phrase pack"
(cd / && QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus exec $command) >"$work/editor.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --limit 1 --name "^lktv410  " 2>/dev/null | head -1) || true
[ -n "$window" ] || fail "no editor window under IBus"
xdotool windowfocus --sync "$window"
sleep 1
# As Super+Space or the panel's menu picks it for the focused window. (The
# tool's status also says whether it could set the keyboard layout, which
# a bare X server may not let it: the engine is what counts.)
qisong_on() {
  ibus engine qisong >/dev/null 2>&1 || true
  [ "$(ibus engine 2>/dev/null)" = qisong ]
}
waitfor 10 qisong_on || fail "IBus did not take 青松: $(ibus engine 2>&1)"
# The engine reads the dictionaries on a thread of its own.
sleep 2
type_words
# Now twice: through fcitx5, then through IBus.
waitfor 10 typed 2 || fail "through IBus, slot 1 ends in: $(tail -c 40 "$qisong/lkt-qs1.txt" | od -c)"
