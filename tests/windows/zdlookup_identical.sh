#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Windows zdlookup.exe, with the system's code page 950 where the Linux
# one has ICU, prints what the Linux zdlookup prints and exits with its
# status, for the same dictionary and keys: matches, completions, Big5
# output, the reasons of --explain, no match and a damaged dictionary.
#
#   zdlookup_identical.sh LINUX_ZDBUILD LINUX_ZDLOOKUP ZDLOOKUP_EXE WORK EXAMPLES
set -euo pipefail
linux_build=$1 linux_lookup=$2 win_lookup=$3 work=$4 examples=$5
wine=${QISONG_WINE-wine}

rm -rf "$work" && mkdir -p "$work" && cd "$work"
cp "$examples/lkt-qs1.txt" "$examples/lkt-food.txt" "$examples/phrases/taigi-words.txt" .
# Entries the lookup leaves out (an undecodable output, a control byte)
# beside ordinary ones, for --explain.
printf 'ka1 \xa4\x40\r\nka1 \x80\x80\r\nka2 a\x01b\r\nka3 \xa4\x40\r\n' >odd.txt
"$linux_build" --order=qs --id=dqs --output=qs.zd lkt-qs1.txt >/dev/null
"$linux_build" --order=qs --id=dqs --output=words.zd taigi-words.txt >/dev/null
"$linux_build" --order=qs --id=dqs --output=odd.zd odd.txt >/dev/null
head -c 100 words.zd >broken.zd

cases=(
  "qs.zd a1-kong1"
  "--prefix qs.zd tai"
  "--prefix --big5 qs.zd chiah"
  "--order=py qs.zd a1-ma2"
  "words.zd chhu3-pinn1-thau5-boe2"
  "--prefix words.zd chhu3"
  "--explain qs.zd nothing-here"
  "--explain --prefix odd.zd ka"
  "broken.zd ka"
)
failed=0
for case in "${cases[@]}"; do
  read -r -a args <<<"$case"
  status=0
  "$linux_lookup" "${args[@]}" >linux.out 2>linux.err || status=$?
  win_status=0
  ${wine:+"$wine"} "$win_lookup" "${args[@]}" </dev/null >win.out 2>win.err || win_status=$?
  tr -d '\r' <win.err >win.err.lf
  if [ "$status" != "$win_status" ] || ! cmp -s linux.out win.out || ! cmp -s linux.err win.err.lf; then
    echo "FAIL: zdlookup $case: status $status against $win_status"
    diff linux.out win.out | head -5 || true
    diff linux.err win.err.lf | head -5 || true
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "PASS: ${#cases[@]} lookups as on Linux"
exit "$failed"
