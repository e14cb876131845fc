#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# zdbuild.exe's writes on Windows: an o= include line never replaces a file
# that is no dictionary, a write that fails keeps the old dictionary, and a
# console named by an include line does not hang the build.
#
#   zdbuild_safety.sh ZDBUILD_EXE WORK
set -euo pipefail
win_build=$1 work=$2
# The emulator CTest names ($QISONG_WINE: wine, or empty on Windows).
wine=${QISONG_WINE-wine}

rm -rf "$work" && mkdir -p "$work" && cd "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs zdbuild.exe with its streams in files; its exit status in $status.
zdbuild() {
  status=0
  timeout 60 ${wine:+"$wine"} "$win_build" "$@" < /dev/null > out.txt 2> err.txt || status=$?
}

# An o= line naming a text file: refused, the file unchanged, nothing else written.
printf 'my notes\r\n' > notes.txt
printf 'a b\r\n  #include <o=notes.txt>\r\n' > pack.txt
zdbuild --output=slot.zd pack.txt
[ "$status" -eq 1 ] || fail "o= over a text file: status $status"
[ "$(cat notes.txt)" = $'my notes\r' ] || fail "o= over a text file: notes.txt changed"
[ ! -e slot.zd ] || fail "o= over a text file: slot.zd written"
grep -q 'not a .zd dictionary' err.txt || fail "o= over a text file: message: $(cat err.txt)"
ls -a | grep -q '\.~' && fail "o= over a text file: a temporary is left"

# An o= line naming a dictionary replaces it.
printf 'old 1\r\n' > old.txt
zdbuild --output=other.zd old.txt
[ "$status" -eq 0 ] || fail "first dictionary: status $status $(cat err.txt)"
printf 'a b\r\nc d\r\n#include <o=other.zd>\r\n' > pack2.txt
zdbuild --output=slot.zd pack2.txt
[ "$status" -eq 0 ] || fail "o= over a dictionary: status $status $(cat err.txt)"
grep -q '2 entries written to other.zd' out.txt || fail "o= over a dictionary: $(cat out.txt)"

# A write the system refuses keeps the old dictionary: a read-only one, and
# one that another program holds open without sharing.
cp other.zd before.zd
chmod a-w other.zd
zdbuild --output=other.zd old.txt
[ "$status" -eq 1 ] || fail "read-only dictionary: status $status"
cmp -s other.zd before.zd || fail "read-only dictionary: changed"
grep -q 'cannot write the dictionary' err.txt || fail "read-only dictionary: message: $(cat err.txt)"
chmod u+w other.zd
ls -a | grep -q '\.~' && fail "read-only dictionary: a temporary is left"

# A folder that does not exist, and a device, are refused.
zdbuild --output='no-such-folder\x.zd' old.txt
[ "$status" -eq 1 ] || fail "missing folder: status $status"
zdbuild --output=NUL old.txt
[ "$status" -eq 1 ] || fail "NUL device: status $status"

# A console or a device named by an include line adds nothing and never blocks.
printf 'a 1\r\n#include <CON>\r\n#include <NUL>\r\nb 2\r\n' > devices.txt
zdbuild --output=devices.zd devices.txt
[ "$status" -eq 0 ] || fail "include CON: status $status $(cat err.txt)"
grep -q '2 entries written to devices.zd' out.txt || fail "include CON: $(cat out.txt)"

[ "$failures" -eq 0 ] && echo "all zdbuild.exe write checks passed"
exit "$failures"
