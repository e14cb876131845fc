#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end on IBus, as on GNOME: a real ibus-daemon with its own panel
# under Xvfb, on a session bus of its own, with a home of its own.
#   1. qsinst copies qs32.ime and qs32zd.dll and registers: the component
#      under the data folder, environment.d naming its folder, 青松 in
#      IBus's and GNOME's engine lists (dconf on the test's bus). A second
#      run gives the same handle and changes nothing.
#   2. "The next login": ibus-daemon starts with the IBUS_COMPONENT_PATH
#      that the session's systemd makes of environment.d.
#   3. The editor (Qt's ibus plugin) opens slot 1, which holds
#      "tai5-oan5 台灣", presses F5; with 青松 on, "taioan" and Space put
#      台灣 into it. A GTK 3 program gets the same; its candidate window
#      stands at the caret, and a click on the candidate there chooses it.
#   4. Slot 2 is built with F5 now, after the daemon started; its key gives
#      its phrase at once in both programs.
#   5. F2 saves; slot 1's file holds the Big5 bytes.
#   6. A user who never opened the editor: with no install directory the
#      engine types the phrase pack from its system dictionary
#      ("chhupinnthauboe" 厝邊頭尾, "taioan" 台灣 or 臺灣).
#
#   ibus_e2e.sh LKTV410 QSINST QS32IME QS32ZD PACKDICTIONARY GTKCLIENT
set -euo pipefail
lktv410="$1" qsinst="$2" qs32ime="$3" qs32zd="$4" pack="$5" gtkclient="$6"
for tool in Xvfb xdotool ibus-daemon ibus dbus-daemon gsettings; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -d /usr/share/ibus/component ] || { echo "SKIP: no IBus components"; exit 77; }

source "$(dirname "$0")/desktop.sh"
begin_run
fail() {
  echo "FAIL: $*"
  echo "--- ibus log"; tail -40 "$work/ibus.log" 2>/dev/null || true
  echo "--- editor log"; tail -20 "$work/editor.log" 2>/dev/null || true
  echo "--- gtk log"; tail -20 "$work/gtk.log" 2>/dev/null || true
  exit 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
unset QISONG_DRIVES QISONG_SYSTEM_DIR IBUS_COMPONENT_PATH GSETTINGS_BACKEND
# The pack's system dictionary comes only in step 6: before it the engine
# has the user's slots alone.
export QISONG_PACK_DICTIONARY="$work/share/lkt-qs0.zd"
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
drives="$XDG_DATA_HOME/qisong/drives"
qisong="$drives/c/qisong"
mkdir -p "$qisong" "$drives/c/WINDOWS/SYSTEM32"
cp "$qs32ime" "$qisong/qs32.ime"
cp "$qs32zd" "$qisong/qs32zd.dll"
printf 'tai5-oan5 \xa5\x78\xc6\x57' >"$qisong/lkt-qs1.txt"
printf 'chheng1-chhiong5 \xab\x43\xaa\x51' >"$qisong/lkt-qs2.txt"

start_display
start_session_bus

holds() { cmp -s "$1" "$2"; }
# The input context IBus has in focus.
current_context() {
  gdbus call --address "$IBUS_ADDRESS" --dest org.freedesktop.IBus \
    --object-path /org/freedesktop/IBus --method org.freedesktop.DBus.Properties.Get \
    org.freedesktop.IBus CurrentInputContext 2>/dev/null
}
# The window in focus, and its input context in IBus's: a program's IBus
# module makes and focuses its context a while after the window has the
# focus (long after on a loaded machine), and keys before that bypass IBus.
focus() {
  local before
  before="$(current_context)"
  waitfor 5 xdotool windowfocus --sync "$1" 2>/dev/null || fail "cannot focus window $1"
  waitfor 10 eval '[ "$(current_context)" != "$before" ]' || fail "no input context for window $1"
}
# Whether every thread of the engine sleeps, twice a little apart: its
# loading thread, which yields to everything else, has read what the last
# key or focus-in asked for. Keys typed before that get the dictionaries
# that were in, and on a loaded machine that thread can take a while.
engine_asleep() {
  local engine
  engine="$(pgrep -P "$daemon" -f ibus-engine-qisong | head -1)"
  [ -n "$engine" ] && [ "$(sed 's/.*) \(.\).*/\1/' /proc/"$engine"/task/*/stat 2>/dev/null | sort -u)" = S ]
}
engine_idle() { waitfor 10 eval 'engine_asleep && sleep 0.05 && engine_asleep' || fail "the engine does not settle"; }
# 青松 on for the focused window, as Super+Space or the panel's menu does.
# (The tool's status also tells whether it could set the keyboard layout
# with setxkbmap, which a bare X server may lack; the engine is what counts.)
qisong_on() {
  ibus engine qisong >/dev/null 2>&1 || true
  waitfor 5 eval '[ "$(ibus engine 2>/dev/null)" = qisong ]' || fail "engine: $(ibus engine 2>&1)"
  engine_idle
}

# 1. qsinst registers; a second run changes nothing.
status=0
"$qsinst" || status=$?
[ "$status" -eq 4 ] || fail "qsinst exit status $status"
component="$XDG_DATA_HOME/ibus/component/qisong.xml"
envfile="$XDG_CONFIG_HOME/environment.d/90-qisong-ibus.conf"
grep -q '<name>qisong</name>' "$component" || fail "no component: $(cat "$component" 2>&1)"
grep -q '^IBUS_COMPONENT_PATH=' "$envfile" || fail "no environment.d file"
preload="$(gsettings get org.freedesktop.ibus.general preload-engines)"
[ "$preload" = "['xkb:us::eng', 'qisong']" ] || fail "preload-engines: $preload"
sources="$(gsettings get org.gnome.desktop.input-sources sources)"
[ "$sources" = "[('xkb', 'us'), ('ibus', 'qisong')]" ] || fail "sources: $sources"
before="$(stat -c '%i %Y' "$component" "$envfile")"
sleep 1
status=0
"$qsinst" || status=$?
[ "$status" -eq 4 ] || fail "second qsinst exit status $status"
[ "$(stat -c '%i %Y' "$component" "$envfile")" = "$before" ] || fail "a second registration rewrote files"
[ "$(gsettings get org.freedesktop.ibus.general preload-engines)" = "$preload" ] || fail "preload-engines changed"
[ "$(gsettings get org.gnome.desktop.input-sources sources)" = "$sources" ] || fail "sources changed"

# 2. The next login: the session's environment from environment.d.
generator=/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator
if [ -x "$generator" ]; then
  line="$(env -i HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" "$generator" | grep '^IBUS_COMPONENT_PATH=')"
else
  line="$(grep '^IBUS_COMPONENT_PATH=' "$envfile" | sed 's/\${IBUS_COMPONENT_PATH:-\([^}]*\)}/\1/')"
fi
export "${line?}"
case ":$IBUS_COMPONENT_PATH:" in
  *:/usr/share/ibus/component:*) ;;
  *) fail "IBUS_COMPONENT_PATH=$IBUS_COMPONENT_PATH lacks the system folder" ;;
esac
export IBUS_ADDRESS="unix:path=$work/ibus"
ibus-daemon --verbose --panel=default --emoji-extension=disable --cache=refresh \
  --address="$IBUS_ADDRESS" >>"$work/ibus.log" 2>&1 &
daemon=$!
pids+=($daemon)
waitfor 15 ibus list-engine --name-only >/dev/null 2>&1 || fail "ibus-daemon did not come up"
waitfor 10 eval 'ibus list-engine --name-only 2>/dev/null | grep -qx qisong' ||
  fail "ibus does not list qisong: $(ibus list-engine --name-only 2>&1 | head)"


# 3. The editor on slot 1, F5, then 台灣 typed.
(cd "$qisong" && QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus exec "$lktv410") 2>"$work/editor.log" &
editor=$!
pids+=($editor)
window=$(xdotool search --sync --limit 1 --onlyvisible --name "^lktv410  " 2>/dev/null | head -1)
[ -n "$window" ] || fail "no editor window"
focus "$window"
sleep 1
xdotool key F5
waitfor 10 test -s "$qisong/lkt-qs1.zd" || fail "slot 1 was not built"
qisong_on
xdotool key ctrl+End Return
engine_idle
xdotool type --delay 60 taioan
sleep 0.3
xdotool key space
sleep 0.3
xdotool key F2
printf 'tai5-oan5 \xa5\x78\xc6\x57\r\n\xa5\x78\xc6\x57' >"$work/step3"
waitfor 10 holds "$work/step3" "$qisong/lkt-qs1.txt" || fail "after taioan, slot 1 holds: $(od -c "$qisong/lkt-qs1.txt")"

"$gtkclient" "$work/gtk.txt" 2>"$work/gtk.log" &
gtk=$!
pids+=($gtk)
gwindow=$(xdotool search --sync --limit 1 --onlyvisible --name "^gtkclient$" 2>/dev/null | head -1)
[ -n "$gwindow" ] || fail "no GTK window"
# Beside the editor, not over its buttons (there is no window manager).
xdotool windowmove --sync "$gwindow" 600 540 2>/dev/null || true
focus "$gwindow"
sleep 1
qisong_on
# IBus's panel draws the candidate window at the caret: inside the
# program's window (at 600,540, 400x200), under the text's first line.
# (After the very first key it may still stand where the last window's
# caret was: GTK tells IBus the caret only after that key's preedit.)
candidates_at() {
  local w geometry x y
  for w in $(xdotool search --onlyvisible --class ibus-ui-gtk3 2>/dev/null); do
    geometry="$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
    read -r x y <<<"$geometry"
    if [ -n "$x" ] && [ "$x" -ge 600 ] && [ "$x" -lt 1000 ] && [ "$y" -gt 540 ] && [ "$y" -lt 740 ]; then
      width="$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
      echo "candidate window after '$1' at $x,$y, $width wide" >>"$work/candidates"
      at="$x $y $width"
      return 0
    fi
  done
  return 1
}
xdotool type --delay 60 ta
waitfor 5 candidates_at ta || fail "no candidate window at the caret after ta"
xdotool type --delay 60 ioan
waitfor 5 candidates_at taioan || fail "no candidate window at the caret after taioan"
cat "$work/candidates"
# A click on the candidate (the panel's row: label, candidate) chooses it.
read -r x y width <<<"$at"
xdotool mousemove $((x + width * 2 / 3)) $((y + 11)) click 1
waitfor 5 grep -qx '台灣' "$work/gtk.txt" || fail "GTK client holds: $(cat "$work/gtk.txt" 2>&1)"

# 4. Slot 2 built now; its key typed at once, in the editor and in GTK.
focus "$window"
sleep 0.5
xdotool mousemove --window "$window" 112 34 click 1
sleep 0.7
xdotool key F5
waitfor 10 test -s "$qisong/lkt-qs2.zd" || fail "slot 2 was not built"
xdotool mousemove --window "$window" 96 34 click 1
sleep 0.7
qisong_on
xdotool key ctrl+End Return
engine_idle  # the first key after the build's flag began the load
xdotool type --delay 60 chhengchhiong
sleep 0.3
xdotool key space
sleep 0.3

# 5. F2 saves the Big5 bytes.
xdotool key F2
printf 'tai5-oan5 \xa5\x78\xc6\x57\r\n\xa5\x78\xc6\x57\r\n\xab\x43\xaa\x51' >"$work/step5"
waitfor 10 holds "$work/step5" "$qisong/lkt-qs1.txt" || fail "slot 1 holds: $(od -c "$qisong/lkt-qs1.txt")"

focus "$gwindow"
sleep 0.5
qisong_on
xdotool type --delay 60 chhengchhiong
sleep 0.3
xdotool key space
waitfor 5 grep -qx '台灣青松' "$work/gtk.txt" || fail "GTK client holds: $(cat "$work/gtk.txt" 2>&1)"

# 6. No install directory, the pack's system dictionary in place; a focus
# change has the engine look at the files again.
mv "$qisong" "$qisong.away"
mkdir -p "$work/share" && cp "$pack" "$QISONG_PACK_DICTIONARY"
focus "$window"
sleep 0.5
focus "$gwindow"
sleep 0.5
qisong_on
xdotool type --delay 60 chhupinnthauboe
sleep 0.3
xdotool key space
xdotool type --delay 60 taioan
sleep 0.3
xdotool key space
waitfor 5 grep -Eqx '台灣青松厝邊頭尾(台灣|臺灣)' "$work/gtk.txt" ||
  fail "with the pack alone, the GTK client holds: $(cat "$work/gtk.txt" 2>&1)"
echo "PASS"
