#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The main job: set up and build, prepare the install directory C:\qisong
# (under the drive mapping) with the sample tables, place qs32zd.dll in the
# system directory, and start the table editor there. Without a display it
# says so and builds the sample slot with zdbuild instead, with a dump.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="$PWD/${QISONG_BUILD_DIR:-build}"

# shellcheck source=scripts/prepare.sh
. scripts/prepare.sh
prepare_paths "$build/tools/zdbuild"
[ -n "$system_dir" ] || { echo "QISONG_SYSTEM_DIR is no drive path: no system directory" >&2; exit 1; }

# The samples, and slot 10 with the phrase pack, go in only where no table
# of the user's is (never replaced); the modules are copied below.
prepare_install examples examples/phrases/taigi-words.txt "" "" "$build/tools/zdbuild"
# A running editor or input method may load the library at any moment: it
# must see the old file or the new one whole, never a half-copied one.
staged=$(mktemp "$system_dir/.qs32zd.dll.XXXXXX")
trap 'rm -f "$staged"' EXIT
install -m 0755 "$build/zdflag/qs32zd.dll" "$staged"
mv -f "$staged" "$system_dir/qs32zd.dll"
trap - EXIT
echo "install directory: $install"

# The input method: qsinst copies qs32.ime and qs32zd.dll from the install
# directory into the system directory and registers it with fcitx5, and
# with IBus where that is installed (build/libexec/ibus-engine-qisong).
have_ibus=""
# Whether this shell reaches a session bus, as GSettings would.
session_bus() {
  [ -n "${GSETTINGS_BACKEND:-}" ] && return 0
  case "${DBUS_SESSION_BUS_ADDRESS:-}" in
    unix:path=*) local socket="${DBUS_SESSION_BUS_ADDRESS#unix:path=}"; [ -S "${socket%%[,;]*}" ] ;;
    ?*) true ;;
    *) [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ] ;;
  esac
}
[ -x "$build/libexec/ibus-engine-qisong" ] && [ -d /usr/share/ibus/component ] && have_ibus=1
if [ -f "$build/ime/qs32.ime" ] && { command -v fcitx5 >/dev/null || [ -n "$have_ibus" ]; }; then
  install -m 0755 "$build/ime/qs32.ime" "$install/qs32.ime"
  install -m 0755 "$build/zdflag/qs32zd.dll" "$install/qs32zd.dll"
  status=0
  "$build/install/qsinst" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "input method 青松 could not be registered (see docs/input-method.md)"
  elif [ -n "$have_ibus" ] && session_bus; then
    echo "input method 青松 registered with fcitx5 and IBus."
    echo "On GNOME: log out and in once, then pick 青松 in Settings > Keyboard > Input Sources (Super+Space)."
  elif [ -n "$have_ibus" ]; then
    # qsinst sets IBus's and GNOME's engine lists over the session bus only.
    echo "input method 青松 registered with fcitx5, and its IBus component is written;"
    echo "IBus's and GNOME's engine lists are not set, since there is no session bus here:"
    echo "log in to your desktop and run $build/install/qsinst there, then pick 青松 in"
    echo "Settings > Keyboard > Input Sources."
  else
    echo "input method 青松 registered with fcitx5: switch to it with Ctrl+Space"
  fi
  case "${XMODIFIERS:-}${GTK_IM_MODULE:-}${QT_IM_MODULE:-}${have_ibus}" in
    *fcitx* | *ibus* | *1) ;;
    *) echo "fcitx5 is not your input method framework yet: run 'im-config -n fcitx5' and log in again" ;;
  esac
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show lktv410 on: building slot 1 with zdbuild instead."
  cd "$install"
  "$build/tools/zdbuild" --explain --slot=1
  "$build/tools/zddump" "$install/lkt-qs1.zd" | { iconv -f CP950 -t UTF-8 2>/dev/null || cat; }
  exit 0
fi
exec "$build/editor/lktv410-start"
