#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# lktv410.exe under Wine against the Qt lktv410 in the same run, both on one
# Xvfb: switching to a slot that holds a table and a keystroke in it, on
# the 15,600 real lines of ../shared/data and 100,000 lines made from them
# (bench/make-table.sh); and lktv410.exe's start to its first painted
# window against zdbuild.exe's start. Needs scripts/setup.sh and
# scripts/test-windows.sh to have built both; not part of the tests.
#
#   bench/editor-win32-vs-qt.sh [LINES...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux="${QISONG_BUILD_DIR:-build}" windows=build-windows
for f in "$linux/bench/editor_bench" "$windows/bench/windows/editor_bench_win32.exe" \
  "$windows/editor/win32/lktv410.exe" "$windows/tools/zdbuild.exe"; do
  [ -e "$f" ] || { echo "build first: scripts/setup.sh and scripts/test-windows.sh ($f)" >&2; exit 1; }
done
tables=()
for n in ${@:-15600 100000}; do tables+=("$(bench/make-table.sh "$n")"); done

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEARCH=win32 WINEDEBUG=-all LANG=zh_TW.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p 60 </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
mkdir -p "$WINEPREFIX/drive_c/qisong"

ms() { echo "$(( ($(date +%s%N) - $1) / 1000000 ))"; }
# Start to the first painted window, against a console program's start.
start=$(date +%s%N)
wine "$windows/tools/zdbuild.exe" --help </dev/null >/dev/null 2>&1 || true
zdbuild_ms=$(ms "$start")
start=$(date +%s%N)
(cd "$WINEPREFIX/drive_c/qisong" && exec wine "$root/$windows/editor/win32/lktv410.exe") \
  </dev/null >/dev/null 2>&1 &
editor=$!
xdotool search --sync --onlyvisible --limit 1 --name "^lktv410  " >/dev/null
editor_ms=$(ms "$start")
kill "$editor" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p 60 </dev/null >/dev/null 2>&1
printf '%-40s %8s %8s %7s\n' "" "win32" "peer" "ratio"
printf '%-40s %5d ms %5d ms %7.2f\n' "start to first window / zdbuild.exe" \
  "$editor_ms" "$zdbuild_ms" "$(echo "$editor_ms / $zdbuild_ms" | bc -l)"

# The Qt editor's rows for the same tables.
QT_QPA_PLATFORM=xcb "$linux/bench/editor_bench" "$root/$linux/tools/zdbuild" "${tables[@]}" \
  2>/dev/null >"$work/qt" || true
winpaths=()
for t in "${tables[@]}"; do winpaths+=("Z:${t//\//\\}"); done
wine "$windows/bench/windows/editor_bench_win32.exe" "${winpaths[@]}" </dev/null 2>/dev/null |
  tr -d '\r' >"$work/win32"
printf '%-40s %10s %10s %10s\n' "" "lktv410.exe" "bare EDIT" "Qt lktv410"
i=0
while read -r what lines seconds bare; do
  [ "$what" = load ] && i=$((i + 1))
  if [ "$what" = load ]; then
    qt=$(grep 'switch, file new' "$work/qt" | sed -n "${i}p" | awk '{print $(NF-2)}')
    label="switch to a slot of $lines lines"
  else
    qt=$(grep 'keystroke' "$work/qt" | sed -n "${i}p" | awk '{print $(NF-2)}')
    label="keystroke at $lines lines"
  fi
  printf '%-40s %8.2fms %8.2fms %10s\n' "$label" "$(echo "$seconds * 1000" | bc -l)" \
    "$(echo "$bare * 1000" | bc -l)" "$qt"
done <"$work/win32"
echo "Qt rows as printed:"
cat "$work/qt"
