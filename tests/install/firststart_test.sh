#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# A new user's first start, through the installed launcher: the build is
# installed into a prefix of its own (any --prefix must work), the editor
# behind the launcher is a stand-in that reports where it was started, and
# the user has a home of their own.
#   0. Before it, with no install directory, the pack's system dictionary
#      types the pack from slot 10.
#   1. The install directory is made with the samples, slot 10 including
#      the phrase pack by its installed path, the modules linked for qsinst
#      and the flag library in the system directory, and the dictionaries
#      of the new tables built.
#   2. The pack's lines are all data lines; its words type from slot 10,
#      after the user's own slot 1, from the user's dictionary, the same
#      bytes as the system's.
#   3. A later start replaces nothing of the user's: a table of their own,
#      slot 10 with the pack dropped, a dictionary they removed.
#   4. fcitx5's descriptions name the installed module.
#   5. qsinst of the installed tree registers the installed engine without
#      descriptions of the user's, and removes those an earlier
#      registration of a copy wrote, so fcitx5 loads the installed one.
#
#   firststart_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  fail "cmake --install"
}
[ -x "$prefix/bin/lktv410-start" ] || { echo "SKIP: no editor in this build"; exit 77; }
printf '#!/bin/sh\npwd >"%s/started"\n' "$work" >"$prefix/bin/lktv410"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
unset QISONG_DRIVES QISONG_SYSTEM_DIR
mkdir -p "$HOME"
qisong="$XDG_DATA_HOME/qisong/drives/c/qisong"
system="$XDG_DATA_HOME/qisong/drives/c/WINDOWS/SYSTEM32"
pack="$prefix/share/qisong/phrases/taigi-words.txt"
zdbuild="$prefix/bin/zdbuild" zdlookup="$prefix/bin/zdlookup"
look() { (cd / && "$zdlookup" --slots "$@"); }
# The engines and zdlookup read it where the build's configured prefix puts it.
system_pack="$prefix/share/qisong/phrases/lkt-qs0.zd"
export QISONG_PACK_DICTIONARY="$system_pack"

# 0. A user who never opened the editor.
[ -s "$system_pack" ] || fail "no system dictionary of the pack installed"
look taioan >"$work/taioan" 2>/dev/null || true
grep -qx $'tai5-oan5\t\(台灣\|臺灣\)\tlkt-qs0' "$work/taioan" ||
  fail "taioan before the first start: $(cat "$work/taioan")"
look chhupinnthauboe 2>/dev/null | grep -qx $'chhu3-pinn1-thau5-boe2\t厝邊頭尾\tlkt-qs0' ||
  fail "chhupinnthauboe before the first start: $(look chhupinnthauboe 2>&1)"
[ ! -e "$XDG_DATA_HOME/qisong" ] || fail "a lookup made the user's folders"

# 1. The first start, from another folder.
(cd / && "$prefix/bin/lktv410-start") || fail "the launcher failed"
[ "$(cat "$work/started")" = "$qisong" ] || fail "the editor started in $(cat "$work/started")"
made=$(cd "$qisong" && ls | tr '\n' ' ')
expected="lkt-food.txt lkt-qs0.txt lkt-qs0.zd lkt-qs1.txt lkt-qs1.zd qs32.ime qs32zd.dll "
[ -n "$(find "$prefix" -path '*/fcitx5/qisong.so')" ] ||
  expected="lkt-food.txt lkt-qs0.txt lkt-qs0.zd lkt-qs1.txt lkt-qs1.zd qs32zd.dll "
[ "$made" = "$expected" ] || fail "the install directory holds: $made"
for f in lkt-qs1.txt lkt-food.txt; do
  cmp -s "$source/examples/$f" "$qisong/$f" || fail "$f is not the sample"
done
include=$(printf '#include <%s>\r' "$(readlink -f "$pack")")
tail -n 1 "$qisong/lkt-qs0.txt" | cmp -s - <(printf '%s\n' "$include") ||
  fail "slot 10 ends in: $(tail -n 1 "$qisong/lkt-qs0.txt" | od -c)"
for f in lkt-qs1.zd lkt-qs0.zd; do [ -s "$qisong/$f" ] || fail "no $f built"; done
cmp -s "$qisong/lkt-qs0.zd" "$system_pack" || fail "slot 10 built unlike the system's dictionary"
# lib/ or lib/<triplet>/, as GNUInstallDirs has it for the configured prefix.
flaglib=$(find "$prefix" -path '*/qisong/qs32zd.dll' | head -n 1)
[ -n "$flaglib" ] && [ "$(readlink "$qisong/qs32zd.dll")" = "$(readlink -f "$flaglib")" ] ||
  fail "install directory's qs32zd.dll: $(ls -l "$qisong/qs32zd.dll" 2>&1)"
[ "$(readlink "$system/qs32zd.dll")" = "$(readlink "$qisong/qs32zd.dll")" ] ||
  fail "system directory's qs32zd.dll: $(ls -l "$system/qs32zd.dll" 2>&1)"
fcitx5_module=$(find "$prefix" -path '*/fcitx5/qisong.so' | head -n 1)
if [ -n "$fcitx5_module" ]; then
  [ "$(readlink "$qisong/qs32.ime")" = "$(readlink -f "$fcitx5_module")" ] ||
    fail "install directory's qs32.ime: $(ls -l "$qisong/qs32.ime" 2>&1)"
  # 4. Not fcitx5's own folder: the module by its full path.
  grep -qx "Library=${fcitx5_module%.so}" "$prefix/share/fcitx5/addon/qisong.conf" ||
    fail "addon description: $(cat "$prefix/share/fcitx5/addon/qisong.conf")"
  grep -qx 'Addon=qisong' "$prefix/share/fcitx5/inputmethod/qisong.conf" ||
    fail "input method description: $(cat "$prefix/share/fcitx5/inputmethod/qisong.conf")"
fi

# 2. Every line of the pack is a data line.
"$zdbuild" --explain --output="$work/pack.zd" "$pack" >"$work/out" 2>"$work/explain" ||
  fail "the pack did not build"
[ ! -s "$work/explain" ] || fail "lines of the pack add nothing: $(head "$work/explain")"
grep -q '^15600 entries' "$work/out" || fail "the pack built into: $(cat "$work/out")"
# The user's slot 1 first, then the pack's other writings.
look taioan >"$work/taioan"
[ "$(head -n 1 "$work/taioan")" = $'tai5-oan5\t台灣\tlkt-qs1' ] &&
  grep -qx $'tai5-oan5\t臺灣\tlkt-qs0' "$work/taioan" || fail "taioan: $(cat "$work/taioan")"
look --prefix chhu3-pinn1 | grep -qx $'chhu3-pinn1-thau5-boe2\t厝邊頭尾\tlkt-qs0' ||
  fail "chhu3-pinn1: $(look --prefix chhu3-pinn1)"
# 台語 is in both; the user's slot offers it, the pack adds 臺語 behind.
[ "$(look taigi)" = $'tai5-gi2\t台語\tlkt-qs1\ntai5-gi2\t臺語\tlkt-qs0' ] || fail "taigi: $(look taigi)"

# 3. The user's own files stay as they are.
printf 'goa2 \xa7\xda\r\n' >"$qisong/lkt-qs1.txt"
printf '// #include <%s>\r\n' "$pack" >"$qisong/lkt-qs0.txt"
rm "$qisong/lkt-qs1.zd"
(cd "$qisong" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/before"
"$prefix/bin/lktv410-start" || fail "the second start failed"
(cd "$qisong" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/after"
diff "$work/before" "$work/after" || fail "a later start changed the user's files"

# 5. qsinst on the installed engine (which the build's configured prefix
# names; here the prefix of the test's own), after an earlier registration
# that named the copy in the system directory.
if [ -n "$fcitx5_module" ]; then
  addon="$XDG_DATA_HOME/fcitx5/addon/qisong.conf"
  qsinst() {
    local status=0
    XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory \
      DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$prefix/bin/qsinst" || status=$?
    [ "$status" -eq 4 ] || fail "qsinst exit status $status"
  }
  QISONG_PACKAGED_FCITX5_MODULE="$work/no-module" qsinst
  grep -qx "Library=$system/qs32.ime" "$addon" || fail "the earlier registration: $(cat "$addon" 2>&1)"
  QISONG_PACKAGED_FCITX5_MODULE="$fcitx5_module" qsinst
  [ ! -e "$addon" ] && [ ! -e "$XDG_DATA_HOME/fcitx5/inputmethod/qisong.conf" ] ||
    fail "the user keeps a description: $(cat "$addon" 2>&1)"
  grep -qx 'Name=qisong' "$work/home/.config/fcitx5/profile" ||
    fail "profile: $(cat "$work/home/.config/fcitx5/profile" 2>&1)"
fi
echo "PASS"
