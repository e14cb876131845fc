#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# What a real fcitx5 keeps after 青松's first load: fcitx5 under Xvfb on a
# bus of its own, a GTK text view, the slots built from one 100,000-line
# table (bench/make-table.sh) in each slot's own order. For one slot and
# then for all thirty: fcitx5's resident memory (VmRSS) before 青松 is
# started and its text view connects, and 0.5 s after the load has settled
# (no change for a second, three at least) once "t" was typed. Prints both growths and the goal's ratio:
# the thirty's growth beyond the one's, per byte of the other 29 slots.
# RUNS rounds, one fcitx5 each, the medians taken.
#
#   bench/fcitx5-resident.sh BUILD-DIR [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "$1" && pwd)"
lines="${2:-100000}"
runs="${3:-3}"
for tool in Xvfb xdotool fcitx5 dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$build/tests/gtkclient" ] || { echo "SKIP: no GTK client built"; exit 77; }
table="$(QISONG_BUILD_DIR="${build#"$PWD"/}" bench/make-table.sh "$lines")"

# shellcheck source=tests/e2e/desktop.sh
source tests/e2e/desktop.sh
begin_run
fail() {
  echo "FAIL: $*"
  tail -20 "$work/framework.log" 2>/dev/null || true
  exit 1
}
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
unset QISONG_DRIVES QISONG_SYSTEM_DIR
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
qisong="$XDG_DATA_HOME/qisong/drives/c/qisong"
mkdir -p "$qisong" "$XDG_DATA_HOME/qisong/drives/c/WINDOWS/SYSTEM32" "$work/slots"
cp "$build/ime/qs32.ime" "$qisong/qs32.ime"
cp "$build/zdflag/qs32zd.dll" "$qisong/qs32zd.dll"
# Every slot's dictionary, built once and kept aside.
for n in $(seq 30); do
  name=$(awk -v n="$n" 'BEGIN { o = n <= 10 ? "qs" : n <= 20 ? "py" : "ib"; printf "lkt-%s%d", o, n % 10 }')
  cp "$table" "$qisong/$name.txt"
  (cd "$qisong" && "$build/tools/zdbuild" --slot="$n" >/dev/null) || fail "zdbuild --slot=$n"
  mv "$qisong/$name.zd" "$work/slots/"
  rm "$qisong/$name.txt"
done

start_display
start_session_bus
"$build/install/qsinst" >/dev/null || true
# Each fcitx5 starts from the configuration qsinst wrote: one that saved
# 青松 as the current input method would load it before the first figure.
cp -a "$XDG_CONFIG_HOME/fcitx5" "$work/fcitx5-config"
export GTK_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
engine() {
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    org.fcitx.Fcitx.Controller1.CurrentInputMethod 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p'
}
resident() { awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$1/status"; }

# growth 1|30: fcitx5's growth, in bytes, over the first load of slot 1
# alone or of all thirty.
growth() {
  rm -f "$qisong"/*.zd
  rm -rf "$XDG_CONFIG_HOME/fcitx5"
  cp -a "$work/fcitx5-config" "$XDG_CONFIG_HOME/fcitx5"
  if [ "$1" -eq 1 ]; then cp "$work/slots/lkt-qs1.zd" "$qisong/"; else cp "$work"/slots/*.zd "$qisong/"; fi
  fcitx5 -D --disable=wayland,waylandim,notificationitem,kimpanel >>"$work/framework.log" 2>&1 &
  local fcitx=$!
  waitfor 15 owned || fail "fcitx5 did not take its bus name"
  sleep 1
  # Before the client: 青松's module comes in when the text view takes the
  # focus.
  local before after last
  before=$(resident "$fcitx")
  [ -n "${VERBOSE:-}" ] && echo "  before $before" >&2
  "$build/tests/gtkclient" "$work/text.txt" text 2>>"$work/gtk.log" &
  local client=$!
  local window
  window=$(xdotool search --sync --limit 1 --onlyvisible --pid "$client" 2>/dev/null | head -1)
  xdotool windowfocus --sync "$window" 2>/dev/null || fail "cannot focus the text view"
  sleep 0.5
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    org.fcitx.Fcitx.Controller1.SetCurrentIM string:qisong >/dev/null
  waitfor 5 eval '[ "$(engine)" = qisong ]' || fail "青松 is not on: $(engine)"
  sleep 0.3
  xdotool key --delay 50 t
  last=0
  for second in $(seq 300); do
    sleep 1
    after=$(resident "$fcitx")
    [ -n "${VERBOSE:-}" ] && echo "  $after" >&2
    # At least three seconds: the key may reach 青松 after a first still one.
    [ "$after" = "$last" ] && [ "$second" -ge 3 ] && break
    last=$after
  done
  sleep 0.5
  after=$(resident "$fcitx")
  [ -n "${VERBOSE:-}" ] && { echo "  typed: $(cat "$work/text.txt" 2>/dev/null)" >&2; tail -5 "$work/framework.log" >&2; }
  kill "$client" "$fcitx" 2>/dev/null || true
  wait "$client" "$fcitx" 2>/dev/null || true
  echo $((after - before))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
others=$(($(cat "$work"/slots/*.zd | wc -c) - $(stat -c %s "$work/slots/lkt-qs1.zd")))
: >"$work/one"
: >"$work/thirty"
for _ in $(seq "$runs"); do
  growth 1 >>"$work/one"
  growth 30 >>"$work/thirty"
done
one=$(median <"$work/one")
thirty=$(median <"$work/thirty")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
echo "one slot: fcitx5 grew $((one / 1024)) KiB (runs: $(tr '\n' ' ' <"$work/one"))"
echo "thirty slots: fcitx5 grew $((thirty / 1024)) KiB (runs: $(tr '\n' ' ' <"$work/thirty"))"
echo "the other 29 slots: $((others / 1024)) KiB of .zd"
awk -v a="$thirty" -v b="$one" -v c="$others" \
  'BEGIN { printf "growth beyond the first slot per byte of the others: %.2f (goal at most 1.3)\n", (a - b) / c }'
