#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# End to end: the real lktv410.exe under Wine and Xvfb, in the Windows
# tests' prefix, driven with xdotool. The first activation opens the slot
# of lktv4.ini with its caret; text is typed into the memo; F2 writes the
# data file's bytes; F3 writes the dictionary, byte for byte the Linux
# zdbuild's, and shows the report; a slot switch with unsaved text asks the
# question and takes each of its three answers; F5 saves and builds without
# a report; closing writes lktv4.ini's bytes; a second Windows process that
# holds qs32zd.dll sees the flag raised. The main window's controls are
# compared with the places the form gives them, and a screenshot is kept.
# The editor is started outside the install directory, which it makes its
# current folder, and its taskbar button carries the application's title.
#
#   editor_e2e.sh LKTV410_EXE QS32ZD_DLL WINTOOL_EXE LINUX_ZDBUILD WORK
set -euo pipefail
lktv410=$1 qs32zd=$2 wintool=$3 zdbuild=$4 work=$5
wine=${QISONG_WINE-wine}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "${WINEPREFIX:-}" ] || { echo "SKIP: no Wine prefix of the tests"; exit 77; }

rm -rf "$work" && mkdir -p "$work/bin"
pids=()
# C:\qisong and the library go again: other tests make them anew.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WINEPREFIX/drive_c/qisong" "$WINEPREFIX/drive_c/windows/system32/qs32zd.dll"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -n "${DISPLAY:-}" ] && xwd -root -silent >"$work/failed.xwd" 2>/dev/null || true
  exit 1
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The library in the system directory, where the editor looks first.
cp "$lktv410" "$work/bin/"
# The helper that tries the library first lies beside the program.
cp "$(dirname "$lktv410")/qisong-trialload.exe" "$work/bin/"
cp "$qs32zd" "$WINEPREFIX/drive_c/windows/system32/qs32zd.dll"
qisong="$WINEPREFIX/drive_c/qisong"
rm -rf "$qisong" && mkdir -p "$qisong"
printf 'f=1\r\ns=3\r\n' >"$qisong/lktv4.ini"
printf 'ka1 ka\r\n' >"$qisong/lkt-qs1.txt"
printf 'second\r\n' >"$qisong/lkt-qs2.txt"
# A relative include names a file of the install directory, though the
# editor starts in another folder.
printf '#include <own-words.txt>\r\n' >"$qisong/lkt-qs3.txt"
printf 'kb2 kb\r\nkc3 kc\r\n' >"$qisong/own-words.txt"

# The display of the Wine run (scripts/test-windows.sh), else one of ours:
# Wine's desktop process shows windows on the display it started with.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
fi
# Big5's code page and the zh_TW fonts, as a Taiwanese Windows has them.
export LANG=zh_TW.UTF-8 LC_ALL=zh_TW.UTF-8

tool() { ${wine:+"$wine"} "$wintool" "$@" </dev/null 2>>"$work/wintool.err"; }
title="lktv410  青松輸入法 對照表輸入 資料/詞典 製作 程式"
question="青松輸入法  對照表詞庫"

# A holder of the flag library for the whole run.
${wine:+"$wine"} "$wintool" hold 'C:\windows\system32\qs32zd.dll' "$(winpath "$work/stop")" \
  </dev/null >"$work/holder.out" 2>"$work/holder.err" &
holder=$!
pids+=($holder)

started=$(date +%s%N)
(cd "$work/bin" && exec ${wine:+"$wine"} lktv410.exe) </dev/null >"$work/editor.out" 2>"$work/editor.err" &
editor=$!
pids+=($editor)
window=$(timeout 60 xdotool search --sync --onlyvisible --limit 1 --name "^lktv410  " 2>/dev/null | head -1)
[ -n "$window" ] || fail "no editor window"
echo "first window after $((($(date +%s%N) - started) / 1000000)) ms"
sleep 1

# The application's title where Windows shows it: the taskbar button is the
# application window's, which owns the main window (which has none).
[ "$(tool owner "$title" | tr -d '\r')" = "對照表 製作程式	1	0" ] ||
  fail "the application window: $(tool owner "$title")"

field() { tool texts "$title" | awk -F'\t' -v id="$1" '$1 == id { print $2 }'; }
checked() { tool checked "$title" "$((1000 + $1))" | tr -d '\r'; }
click() {
  local x y
  read -r x y < <(tool centre "$title" "$1" | tr -d '\r')
  xdotool mousemove "$x" "$y" click 1
}
# Waits for the unsaved-changes question and answers it with keys, or
# with a click on a button (answer click ID).
answer() {
  local dialog
  tool rects "$question" >/dev/null || fail "no question"
  dialog=$(timeout 15 xdotool search --sync --onlyvisible --limit 1 --name "^$question\$" 2>/dev/null)
  sleep 0.5
  if [ "$1" = click ]; then
    local x y
    read -r x y < <(tool centre "$question" "$2" | tr -d '\r')
    xdotool mousemove "$x" "$y" click 1
  else
    # Without a window manager the keys go to the window under the
    # pointer; a new dialog of Wine's may take a few seconds to take them.
    xdotool mousemove --window "$dialog" 150 30
    sleep 0.5
    xdotool key "$@"
  fi
  local waited
  for waited in $(seq 100); do
    xdotool search --onlyvisible --name "^$question\$" >/dev/null 2>&1 || break
    sleep 0.1
  done
  [ "$waited" -lt 100 ] || fail "the question stays open after $*"
  sleep 0.8
}
expect_file() {  # NAME BYTES(printf format) WHAT
  printf "$2" | cmp -s - "$qisong/$1" || fail "$3: $(od -c "$qisong/$1" | head -5)"
}

# The controls' ids: a command button sends 3000 + its command's number,
# the others are 2001 + their place in the main window's description.
bnJejok1=3003 bnSort1=3005 bn4save=3002 ed4ofn1=2010 ed4ifn1=2012 mm4indata1=2014
StatusBar1=2015 ProgressBar1=2016

# The first activation: slot 1 of lktv4.ini, its button down, the caret at 3.
[ "$(checked 1)" = 1 ] || fail "SpeedButton1 is not down"
[ "$(field $ed4ifn1 | tr -d '\r')" = 'C:\qisong\lkt-qs1.txt' ] || fail "ed4ifn1: $(field $ed4ifn1)"
[ "$(field $ed4ofn1 | tr -d '\r')" = 'C:\qisong\lkt-qs1.zd' ] || fail "ed4ofn1: $(field $ed4ofn1)"

# The controls where the form puts them (client pixels; the memo, the
# status bar and the progress bar fill the width).
tool rects "$title" | tr -d '\r' >"$work/rects"
expect_rect() {  # ID LEFT TOP WIDTH HEIGHT
  grep -qx "$1 $2 $3 $4 $5" "$work/rects" || fail "control $1 is not at $2 $3 $4 $5: $(grep "^$1 " "$work/rects")"
}
for n in $(seq 30); do
  expect_rect $((1000 + n)) $((88 + 16 * ((n - 1) % 10))) $((8 + 24 * ((n - 1) / 10))) 17 17
done
expect_rect $bnJejok1 256 8 105 25
expect_rect $bnSort1 256 40 105 25
expect_rect $bn4save 256 72 105 25
expect_rect $ed4ofn1 368 24 129 21
expect_rect $ed4ifn1 368 72 129 21
read -r _ _ memotop _ memoheight < <(grep "^$mm4indata1 " "$work/rects")
read -r _ _ statustop _ statusheight < <(grep "^$StatusBar1 " "$work/rects")
read -r _ _ bartop _ barheight < <(grep "^$ProgressBar1 " "$work/rects")
[ "$memotop" = 105 ] && [ "$statusheight" = 17 ] && [ "$barheight" = 9 ] &&
  [ $((memotop + memoheight)) = "$statustop" ] && [ $((statustop + 17)) = "$bartop" ] ||
  fail "memo, status bar and progress bar: $(grep '^200[478] ' "$work/rects")"

# Typed at the caret of the last run, a Chinese character among the ASCII.
xdotool type --delay 40 " a1-kong1 阿公"
sleep 0.5
xdotool key F2
sleep 0.8
expect_file lkt-qs1.txt 'ka1 a1-kong1 \xaa\xfc\xa4\xbd ka\r\n' "F2"

# F3: the dictionary as the Linux zdbuild writes it, and the report.
xdotool key F3
timeout 15 xdotool search --sync --onlyvisible --limit 1 --name '^lktv410\.exe$' >/dev/null 2>&1 || fail "no report"
sleep 0.5
report=$(tool texts "lktv410.exe" | tr -d '\r')
grep -q "總共有 1 個詞條" <<<"$report" || fail "report: $report"
grep -q 'C:\\qisong\\lkt-qs1.zd' <<<"$report" || fail "report path: $report"
xwd -root -silent >"$work/report.xwd" || true
xdotool key Return
sleep 0.5
"$zdbuild" --order=qs --id=dqs --output="$work/linux.zd" "$qisong/lkt-qs1.txt" >/dev/null 2>"$work/zdbuild.err" ||
  fail "Linux zdbuild: $(cat "$work/zdbuild.err")"
cmp "$work/linux.zd" "$qisong/lkt-qs1.zd" || fail "the dictionary differs from the Linux zdbuild's"


# A slot switch with unsaved text asks first. 是 (Enter, the default
# button): saved, then the other slot.
xdotool key ctrl+End
xdotool type --delay 40 "x"
sleep 0.3
click 1002
answer Return
expect_file lkt-qs1.txt 'ka1 a1-kong1 \xaa\xfc\xa4\xbd ka\r\nx' "是"
[ "$(checked 2)" = 1 ] && [ "$(checked 1)" = 0 ] || fail "是: SpeedButton2 is not down"
[ "$(field $ed4ifn1 | tr -d '\r')" = 'C:\qisong\lkt-qs2.txt' ] || fail "是: $(field $ed4ifn1)"
# 無愛 (Tab, Enter on the focused button): the other slot without saving.
xdotool type --delay 40 "z"
sleep 0.3
click 1001
answer Tab Return
[ "$(checked 1)" = 1 ] || fail "無愛: SpeedButton1 is not down"
[ "$(field $ed4ifn1 | tr -d '\r')" = 'C:\qisong\lkt-qs1.txt' ] || fail "無愛: $(field $ed4ifn1)"
expect_file lkt-qs2.txt 'second\r\n' "無愛 saved"
# 取消 (Esc): slot and text stay.
xdotool type --delay 40 "w"
sleep 0.3
click 1002
answer Escape
[ "$(checked 1)" = 1 ] && [ "$(checked 2)" = 0 ] || fail "取消: the old slot's button is not down"
[ "$(field $ed4ifn1 | tr -d '\r')" = 'C:\qisong\lkt-qs1.txt' ] || fail "取消 switched slots"

# F5: saved and built, no report.
xdotool key F5
sleep 1.5
expect_file lkt-qs1.txt 'wka1 a1-kong1 \xaa\xfc\xa4\xbd ka\r\nx' "F5"
if xdotool search --onlyvisible --name '^lktv410\.exe$' >/dev/null 2>&1; then fail "F5 showed a report"; fi
"$zdbuild" --order=qs --id=dqs --output="$work/linux.zd" "$qisong/lkt-qs1.txt" >/dev/null 2>"$work/zdbuild.err"
cmp "$work/linux.zd" "$qisong/lkt-qs1.zd" || fail "F5: the dictionary differs"

# F1 shows the manual with its six pages; F1 again shows the same one.
# The About box closes with Enter.
close_manual() {  # Alt+F4 to the window under the pointer: the manual
  local manual
  manual=$(timeout 15 xdotool search --sync --onlyvisible --limit 1 --name '^使用小手冊$' 2>/dev/null) ||
    fail "no manual"
  xdotool mousemove --window "$manual" 200 200
  sleep 0.5
  xdotool key alt+F4
  sleep 1
}
xdotool key F1
timeout 15 xdotool search --sync --onlyvisible --limit 1 --name '^使用小手冊$' >/dev/null 2>&1 ||
  fail "no manual"
sleep 0.5
[ "$(tool texts "使用小手冊" | grep -ac '^1[0-5]	')" -ge 6 ] || fail "manual pages: $(tool texts "使用小手冊" | head -3)"
tool texts "使用小手冊" | grep -aq "32K" || fail "the manual says nothing of the 32K limit"
close_manual
[ "$(tool count "使用小手冊" | tr -d '\r')" = 0 ] || fail "the manual did not close"
click 1001
sleep 0.5
xdotool key F1
sleep 1
[ "$(tool count "使用小手冊" | tr -d '\r')" = 1 ] || fail "not one manual window"
close_manual
click 1001
sleep 0.5
xdotool key alt+h
sleep 0.5
xdotool key a
about=$(timeout 15 xdotool search --sync --onlyvisible --limit 1 --name '^lktv410\.exe$' 2>/dev/null) ||
  fail "no About box"
tool texts "lktv410.exe" | grep -aq "Version 4.10" || fail "About: $(tool texts "lktv410.exe")"
xdotool mousemove --window "$about" 100 30
sleep 0.5
xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^lktv410\.exe$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^lktv410\.exe$' >/dev/null 2>&1 && fail "the About box stays"

# Slot 3's relative include, read from the install directory.
click 1003
sleep 0.5
xdotool key F3
timeout 15 xdotool search --sync --onlyvisible --limit 1 --name '^lktv410\.exe$' >/dev/null 2>&1 ||
  fail "no report of slot 3"
sleep 0.5
report=$(tool texts "lktv410.exe" | tr -d '\r')
grep -q "總共有 2 個詞條" <<<"$report" || fail "the relative include: $report"
xdotool key Return
sleep 0.5

# The sort, with the locale's comparison ignoring case: of lines that
# compare equal the later comes first.
click 1021
sleep 0.5
xdotool type --delay 40 "b
abc
ABC
a"
sleep 0.3
click $bnSort1
sleep 0.8
xdotool key F2
sleep 0.8
expect_file lkt-ib1.txt 'a\r\nABC\r\nabc\r\nb\r\n' "the sort"
# The sort is one change: Ctrl+Z takes it back, Ctrl+Y does it again.
xdotool key ctrl+z
sleep 0.5
xdotool key F2
sleep 0.8
expect_file lkt-ib1.txt 'b\r\nabc\r\nABC\r\na' "Ctrl+Z after the sort"
xdotool key ctrl+y
sleep 0.5
xdotool key F2
sleep 0.8
expect_file lkt-ib1.txt 'a\r\nABC\r\nabc\r\nb\r\n' "Ctrl+Y after Ctrl+Z"
xdotool key ctrl+End Left  # the caret back where the sort left it
sleep 0.3
# The main window as it stands, for the comparison with the Qt one.
xwd -root -silent >"$work/main.xwd" || true

# Closed from the menu: the settings file, and the flag for another process.
xdotool key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor" 2>/dev/null && fail "the editor did not close"
printf "//lktv4.ini, unless you know what you are doing, don't change this file, but deleting this file is alright\r\nf=21\r\ns=14\r\n" |
  cmp -s - "$qisong/lktv4.ini" || fail "settings: $(od -c "$qisong/lktv4.ini")"
touch "$work/stop"
wait "$holder" || fail "the holder of qs32zd.dll failed"
[ "$(tr -d '\r' <"$work/holder.out")" = 1 ] || fail "flag: $(cat "$work/holder.out")"
echo "PASS"
