#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The candidate window as a user sees it, beside fcitx5-chewing's: a real
# fcitx5 with its classic panel under Xvfb, a GTK 3 text view typed into
# with xdotool. Prints the window's width for nine one-character candidates
# (qisong's alone and with a next page, and chewing's, its page set to
# nine) and its left edge
# after "t" and after "taioan": the window should not walk right as the key
# grows. Screenshots are left in the folder given (default: a temporary one).
#
#   bench/ime-window.sh BUILD-DIR [SHOTS-DIR]
set -euo pipefail
build="$(cd "$1" && pwd)"
shots="${2:-}"
for tool in Xvfb xdotool xwininfo fcitx5 dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$build/tests/gtkclient" ] || { echo "SKIP: no GTK client built"; exit 77; }

work="$(mktemp -d)"
[ -n "$shots" ] || shots="$work/shots"
mkdir -p "$shots"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 0.2
  rm -rf "$work/home"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
unset QISONG_DRIVES QISONG_SYSTEM_DIR
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
qisong="$XDG_DATA_HOME/qisong/drives/c/qisong"
mkdir -p "$qisong" "$XDG_DATA_HOME/qisong/drives/c/WINDOWS/SYSTEM32"
cp "$build/ime/qs32.ime" "$qisong/qs32.ime"
cp "$build/zdflag/qs32zd.dll" "$qisong/qs32zd.dll"
# Nine one-character phrases for "ka", and 台灣 for "tai5-oan5".
{
  for c in 一 二 三 四 五 六 七 八 九; do printf 'ka %s\r\n' "$c"; done
  for c in 一 二 三 四 五 六 七 八 九 十; do printf 'ki %s\r\n' "$c"; done
  printf 'tai5-oan5 台灣\r\ntai5-gi2 台語\r\n'
} | iconv -f utf-8 -t big5 >"$qisong/lkt-qs1.txt"
"$build/tools/zdbuild" --slot=1 >/dev/null
"$build/install/qsinst" >/dev/null || true
# chewing beside it, nine to a page as well.
profile="$XDG_CONFIG_HOME/fcitx5/profile"
printf '\n[Groups/0/Items/2]\nName=chewing\nLayout=\n' >>"$profile"
mkdir -p "$XDG_CONFIG_HOME/fcitx5/conf"
printf 'PageSize=9\n' >"$XDG_CONFIG_HOME/fcitx5/conf/chewing.conf"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" 2>/dev/null &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
fcitx5 -D --disable=wayland,waylandim,notificationitem,kimpanel >"$work/fcitx5.log" 2>&1 &
pids+=($!)
sleep 2
GTK_IM_MODULE=fcitx "$build/tests/gtkclient" "$work/text" 2>/dev/null &
pids+=($!)
window=$(xdotool search --sync --limit 1 --onlyvisible --name "^gtkclient$" | head -1)
xdotool windowmove "$window" 100 100
xdotool windowfocus --sync "$window"
sleep 1

# The mapped override-redirect window that is not the text view's: fcitx5's
# candidate window. Prints "x width".
panel() {
  local id
  for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    local info
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    grep -q 'Override Redirect State: yes' <<<"$info" || continue
    local x w
    x=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
    w=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$info")
    [ "$w" -gt 20 ] && { echo "$x $w"; return; }
  done
  echo "none"
}
shot() { command -v xwd >/dev/null && xwd -root -silent >"$shots/$1.xwd" || true; }
use() { fcitx5-remote -s "$1"; sleep 0.5; }

use qisong
xdotool type --delay 60 ka
sleep 0.7
read -r _ qisongWidth <<<"$(panel)"
shot qisong-ka
xdotool key Escape
xdotool type --delay 60 ki
sleep 0.7
read -r _ qisongPagedWidth <<<"$(panel)"
shot qisong-ki
xdotool key Escape
xdotool type --delay 60 t
sleep 0.7
read -r afterT _ <<<"$(panel)"
shot qisong-t
xdotool type --delay 60 aioan
sleep 0.7
read -r afterTaioan _ <<<"$(panel)"
shot qisong-taioan
xdotool key Escape

use chewing
xdotool type --delay 60 su3
sleep 0.5
xdotool key Down
sleep 0.7
read -r _ chewingWidth <<<"$(panel)"
shot chewing-su3
xdotool key Escape Escape

echo "candidate window, nine one-character candidates: qisong ${qisongWidth} px alone," \
  "${qisongPagedWidth} px with a next page; chewing ${chewingWidth} px (with a next page)"
echo "left edge after t: ${afterT} px, after taioan: ${afterTaioan} px"
echo "screenshots in $shots"
