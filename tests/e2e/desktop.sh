# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced by the runs that need a desktop of their own: a display and a
# session bus. The caller keeps its files in $work, the processes it must
# end in the array pids (begin_run makes both), and has a function fail;
# the bus lies in $XDG_RUNTIME_DIR.

# begin_run: $work, a folder of the run's own, and pids, empty; when the
# run exits, every process in pids is ended, the last first, and the folder
# removed.
begin_run() {
  work="$(mktemp -d)"
  pids=()
  trap end_run EXIT
}
end_run() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 0.2
  rm -rf "$work"
}

# waitfor SECONDS COMMAND...: until the command succeeds, or false.
waitfor() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# An Xvfb of the run's own, named by DISPLAY.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  waitfor 10 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
}

# A session bus of the run's own, named by DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$work/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  waitfor 10 test -S "$XDG_RUNTIME_DIR/bus" || true
}
