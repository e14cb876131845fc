#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Windows release as a user gets it, in the Windows tests' prefix: the
# zip holds every program, stripped and with its version resource, the
# samples, the phrase pack, the README and the licence, and works from
# C:\qisong; the installer, silent (/S), puts the same files there without
# a sample over a table of the user's, adds the Start-menu shortcut (its
# working folder the install directory) and the programs-list entry; the
# programs run from there; the uninstaller, silent, takes out what was
# installed and leaves the user's tables, dictionaries and lktv4.ini.
#
#   release_test.sh VERSION ZIP SETUP_EXE RELEASEPROBE_EXE WINTOOL_EXE WORK
set -euo pipefail
version=$1 zipfile=$2 setup=$3 probe=$4 wintool=$5 work=$6
wine=${QISONG_WINE-wine}
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: no Wine prefix of the tests"; exit 1; }
qisong=$WINEPREFIX/drive_c/qisong
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qisong'

rm -rf "$work" && mkdir -p "$work"
cleanup() { rm -rf "$qisong"; }
trap cleanup EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
run() {  # PROGRAM ARGUMENT...: in C:\qisong, output in $work/out
  (cd "$qisong" && ${wine:+"$wine"} "$@" </dev/null >"$work/out" 2>"$work/err")
}

programs=(lktv410.exe qs32zd.dll qsinst.exe qsreg.exe zdbuild.exe zddump.exe zdlookup.exe
  qisong-trialload.exe)
files=("${programs[@]}" README.txt COPYING.txt samples/lkt-qs1.txt samples/lkt-food.txt
  samples/lkt-qs0.txt phrases/taigi-words.txt phrases/README.txt)

# The zip: the files, stripped, each program with its version resource.
unzip -q "$zipfile" -d "$work/zip" || fail "the zip does not extract"
for file in "${files[@]}"; do
  [ -f "$work/zip/qisong/$file" ] || fail "the zip lacks qisong/$file"
done
strip=$(command -v i686-w64-mingw32-strip || true)
for program in "${programs[@]}"; do
  file=$work/zip/qisong/$program
  [ -f "$file" ] || continue
  if [ -n "$strip" ]; then
    # Stripping again takes nothing away (it does rewrite the header's date).
    "$strip" -o "$work/stripped" "$file" &&
      [ "$(stat -c %s "$file")" = "$(stat -c %s "$work/stripped")" ] || fail "$program is not stripped"
  fi
  ${wine:+"$wine"} "$probe" version "$(winepath -w "$file" 2>/dev/null)" </dev/null \
    >"$work/version" 2>/dev/null || fail "$program has no version resource"
  tr -d '\r' <"$work/version" >"$work/version.lf"
  grep -qx "ProductVersion	$version" "$work/version.lf" &&
    grep -qx "FileVersion	$version" "$work/version.lf" &&
    grep -q "^ProductName	.*qisong" "$work/version.lf" &&
    grep -q "^LegalCopyright	.*LGPL-2.1-or-later" "$work/version.lf" ||
    fail "$program's version resource: $(cat "$work/version.lf")"
done
head -c 3 "$work/zip/qisong/README.txt" | cmp -s - <(printf '\xef\xbb\xbf') &&
  grep -q "$version" "$work/zip/qisong/README.txt" || fail "README.txt"

# Worked from C:\qisong as the README says: slot 10 includes the pack.
rm -rf "$qisong" && cp -r "$work/zip/qisong" "$qisong" && cp "$qisong"/samples/*.txt "$qisong/"
run zdbuild.exe --slot=10 || fail "zip: zdbuild --slot=10: $(cat "$work/err")"
run zdlookup.exe --slots chhu3-pinn1-thau5-boe2 || true
grep -q "厝邊頭尾" "$work/out" || fail "zip: the phrase pack's word: $(cat "$work/out" "$work/err")"
# A damaged slot dictionary is named as a Windows path.
printf 'damaged' >"$qisong/lkt-py1.zd"
status_of_lookup=0
run zdlookup.exe --slots ka1 || status_of_lookup=$?
[ "$status_of_lookup" = 3 ] && grep -q 'C:\\qisong\\lkt-py1.zd: ' "$work/err" ||
  fail "zip: zdlookup of a damaged slot: $status_of_lookup $(cat "$work/err")"
rm "$qisong/lkt-py1.zd"
run zdbuild.exe --version || true
grep -q "^zdbuild (qisong) $version" "$work/out" || fail "zip: zdbuild --version: $(cat "$work/out")"
# A dictionary of the user's for the installer's part.
cp "$qisong/lkt-qs0.zd" "$work/lkt-qs2.zd" 2>/dev/null || printf 'no dictionary' >"$work/lkt-qs2.zd"

# The installer over a user's own files.
rm -rf "$qisong" && mkdir -p "$qisong"
printf 'ka1 ka\r\n' >"$qisong/lkt-qs1.txt"
printf 'f=1\r\ns=3\r\n' >"$qisong/lktv4.ini"
cp "$work/lkt-qs2.zd" "$qisong/"
cp "$qisong/lkt-qs1.txt" "$qisong/lktv4.ini" "$work/"
${wine:+"$wine"} "$setup" /S </dev/null >"$work/setup.out" 2>&1 || fail "setup /S: exit $?"
for file in "${files[@]}" uninstall.exe lkt-food.txt lkt-qs0.txt; do
  [ -f "$qisong/$file" ] || fail "installed: no $file"
done
cmp -s "$work/lkt-qs1.txt" "$qisong/lkt-qs1.txt" || fail "the installer replaced the user's lkt-qs1.txt"
for file in "${programs[@]}"; do
  cmp -s "$work/zip/qisong/$file" "$qisong/$file" || fail "installed $file differs from the zip's"
done
link="$menu/對照表 製作程式.lnk"
if [ -f "$link" ]; then
  ${wine:+"$wine"} "$probe" shortcut "$(winepath -w "$link" 2>/dev/null)" </dev/null \
    >"$work/link" 2>/dev/null || true
  [ "$(tr -d '\r' <"$work/link")" = 'C:\qisong\lktv410.exe	C:\qisong' ] ||
    fail "the shortcut: $(cat "$work/link")"
else
  fail "no Start-menu shortcut"
fi
${wine:+"$wine"} reg query "$key" /v UninstallString </dev/null >"$work/key" 2>/dev/null ||
  fail "no entry in the programs list"
grep -q 'C:\\qisong\\uninstall.exe' "$work/key" || fail "UninstallString: $(cat "$work/key")"
${wine:+"$wine"} reg query "$key" /v DisplayVersion </dev/null 2>/dev/null | grep -q "$version" ||
  fail "DisplayVersion"

# The installed programs run: the user's slot 1 and the sample's slot 10.
run zdbuild.exe --slot=1 || fail "installed: zdbuild --slot=1: $(cat "$work/err")"
run zdbuild.exe --slot=10 || fail "installed: zdbuild --slot=10: $(cat "$work/err")"
run zdlookup.exe --slots ka1 || fail "installed: zdlookup: exit $?: $(cat "$work/err")"
grep -q "^ka1	ka	lkt-qs1" "$work/out" || fail "installed: zdlookup: $(cat "$work/out" "$work/err")"

# The installed editor, started from another folder as a shortcut would
# not: its window, the slot of lktv4.ini, the application's title; closed,
# it writes lktv4.ini.
title="lktv410  青松輸入法 對照表輸入 資料/詞典 製作 程式"
tool() { ${wine:+"$wine"} "$wintool" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
(cd "$work" && exec ${wine:+"$wine"} 'C:\qisong\lktv410.exe') </dev/null >"$work/editor.out" 2>&1 &
editor=$!
[ "$(tool owner "$title")" = "對照表 製作程式	1	0" ] || fail "installed editor: no window"
tool texts "$title" | grep -qx '2012	C:\\qisong\\lkt-qs1.txt' ||
  fail "installed editor: $(tool texts "$title" | grep -E '^20(10|12)')"
tool close "$title" || fail "installed editor: cannot close"
for _ in $(seq 100); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$editor" 2>/dev/null; then
  kill "$editor"
  fail "installed editor: did not close"
fi
grep -q '^f=1' "$qisong/lktv4.ini" || fail "installed editor: lktv4.ini: $(cat "$qisong/lktv4.ini")"
cp "$qisong/lktv4.ini" "$work/"

# Uninstalled silently: it runs a copy of itself and returns at once.
${wine:+"$wine"} "C:\\qisong\\uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 ||
  fail "uninstall /S: exit $?"
for _ in $(seq 300); do
  [ -e "$qisong/uninstall.exe" ] || break
  sleep 0.1
done
sleep 1
for file in "${files[@]}" uninstall.exe; do
  [ ! -e "$qisong/$file" ] || fail "uninstalled: $file is still there"
done
[ ! -e "$qisong/samples" ] && [ ! -e "$qisong/phrases" ] || fail "uninstalled: its folders stay"
[ ! -e "$link" ] || fail "uninstalled: the shortcut stays"
if ${wine:+"$wine"} reg query "$key" </dev/null >/dev/null 2>&1; then
  fail "uninstalled: the programs-list entry stays"
fi
for file in lkt-qs1.txt lktv4.ini lkt-qs2.zd; do
  cmp -s "$work/$file" "$qisong/$file" || fail "uninstalled: the user's $file is gone or changed"
done
for file in lkt-qs1.zd lkt-qs0.zd lkt-qs0.txt lkt-food.txt; do
  [ -f "$qisong/$file" ] || fail "uninstalled: the user's $file is gone"
done
[ "$status" = 0 ] && echo "PASS"
exit "$status"
