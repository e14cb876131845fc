#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Windows zdbuild.exe writes the same bytes as the Linux zdbuild for the
# same tables in the three orders, and zddump.exe prints the same dump.
#
#   zdbuild_identical.sh LINUX_ZDBUILD LINUX_ZDDUMP ZDBUILD_EXE ZDDUMP_EXE WORK EXAMPLES [DATA]
#
# Wine's standard streams always go to files, so that no Wine service it
# starts holds CTest's pipe.
set -euo pipefail
linux_build=$1 linux_dump=$2 win_build=$3 win_dump=$4 work=$5 examples=$6 data=${7:-}
# The emulator CTest names ($QISONG_WINE: wine, or empty on Windows).
wine=${QISONG_WINE-wine}

rm -rf "$work" && mkdir -p "$work" && cd "$work"

# A table of the hard cases: tone digits, c and ch, capitals, equal keys in
# entry order, comments, CR and CR LF line ends, an include line.
{
  printf '// 測試\r\n'
  printf 'cha1 \xa4\x40\r\nca1 \xa4\x41\r\nchha2 \xa4\x42\r\nCha1 \xa4\x43\r\n'
  printf 'a1-kong1 \xaa\xfc\xa4\xbd\r\na1 \xaa\xfc\r\na \xaa\xfd\r\nA \xaa\xfe\r\n'
  printf 'ba1 \xa4\x44\rba1 \xa4\x45\rba1 \xa4\x46\r\n'
  printf 'zz9 \xa4\x47\r\n  lead \xa4\x48\r\nng5 \xa4\x49\r\noo7 \xa4\x4a\r\n'
  printf '#include <more.txt>\r\n'
  printf 'x%.0s' {1..40}; printf ' too-long-key\r\n'
  printf 'kiat4-ho2 \xb5\xb2\xa6\x6e\r\nkiat8 \xb5\xb2\r\n'
} > hard.txt
printf 'more1 \xa5\x40\r\nmore2 \xa5\x41\r\n// skipped\r\n' > more.txt
# A file that includes itself: read again once, then the cycle is seen.
printf 'self1 \xa5\x42\r\n#include <self.txt>\r\nself2 \xa5\x43\r\n' > self.txt

# Runs one Windows program with its streams in files; prints nothing.
wine_run() {
  ${wine:+"$wine"} "$@" < /dev/null > wine.out 2> wine.err
}

# Both programs get the same relative names: a host path means nothing to
# the Windows one.
cp "$examples/lkt-qs1.txt" "$examples/lkt-food.txt" .
tables=("hard:hard.txt self.txt" "examples:lkt-qs1.txt lkt-food.txt")
if [ -n "$data" ] && [ -f "$data/taigi-words.txt" ]; then
  cp "$data/taigi-words.txt" .
  tables+=("words:taigi-words.txt")
fi

compared=0
for entry in "${tables[@]}"; do
  name=${entry%%:*}
  read -r -a files <<< "${entry#*:}"
  for order in qs py ib; do
    "$linux_build" --order=$order --output="linux-$name-$order.zd" "${files[@]}" > /dev/null
    wine_run "$win_build" --order=$order --output="win-$name-$order.zd" "${files[@]}"
    cmp "linux-$name-$order.zd" "win-$name-$order.zd"
    "$linux_dump" "linux-$name-$order.zd" > "linux-$name-$order.dump"
    wine_run "$win_dump" "win-$name-$order.zd"
    cmp "linux-$name-$order.dump" wine.out
    compared=$((compared + 1))
  done
done

# An id of one's own, and the table on standard input.
"$linux_build" --order=py --id=abcd --output=linux-id.zd - < hard.txt > /dev/null
${wine:+"$wine"} "$win_build" --order=py --id=abcd --output=win-id.zd - < hard.txt > wine.out 2> wine.err
cmp linux-id.zd win-id.zd
compared=$((compared + 1))

# A slot by its number: the same file names, order and id from the system
# drive (C: in both; on Linux a drive folder of the test's own).
if [ -n "${WINEPREFIX:-}" ]; then
  mkdir -p drives/c/qisong "$WINEPREFIX/drive_c/qisong"
  cp hard.txt drives/c/qisong/lkt-py3.txt
  cp hard.txt "$WINEPREFIX/drive_c/qisong/lkt-py3.txt"
  rm -f "$WINEPREFIX/drive_c/qisong/lkt-py3.zd"
  QISONG_DRIVES=$PWD/drives QISONG_SYSTEM_DIR= "$linux_build" --slot=13 > /dev/null
  wine_run "$win_build" --slot=13
  cmp drives/c/qisong/lkt-py3.zd "$WINEPREFIX/drive_c/qisong/lkt-py3.zd"
  rm -f "$WINEPREFIX/drive_c/qisong/lkt-py3.txt" "$WINEPREFIX/drive_c/qisong/lkt-py3.zd"
  compared=$((compared + 1))
fi

echo "$compared dictionaries byte-identical"
