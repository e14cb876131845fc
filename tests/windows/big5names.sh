#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Big5 file names mean the same files on any Windows locale: zdbuild.exe
# reads an include named in Big5 by a full path and by a relative one, and
# writes the dictionary an output option names in Big5, on a Taiwanese
# system (code page 950) and on an American one (code page 1252) alike.
#
#   big5names.sh ZDBUILD_EXE WORK
set -euo pipefail
zdbuild=$1 work=$2
wine=${QISONG_WINE-wine}
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: no Wine prefix of the tests"; exit 1; }

# Wine keeps Windows names as UTF-8 in the host's folders.
folder=$WINEPREFIX/drive_c/big5names
rm -rf "$work" "$folder" && mkdir -p "$work" "$folder/詞庫"
trap 'rm -rf "$folder"' EXIT
printf 'chheng1 \xab\x43\r\nchhiong5 \xaa\x51\r\n' >"$folder/青松.txt"
printf 'tai5-gi2 \xa5\x78\xbb\x79\r\n' >"$folder/詞庫/台語.txt"
# 青松 is AB43 AA51, 詞庫 B5FC AE77, 台語 A578 BB79, 輸出 BFE9 A558.
{
  printf '#include <C:\\big5names\\\xab\x43\xaa\x51.txt>\r\n'
  printf '#include <\xb5\xfc\xae\x77\\\xa5\x78\xbb\x79.txt>\r\n'
  printf '#include <o=C:\\big5names\\\xbf\xe9\xa5\x58.zd>\r\n'
  printf 'ka1 ka\r\n'
} >"$folder/table.txt"

status=0
for locale in zh_TW.UTF-8 en_US.UTF-8; do
  rm -f "$folder/輸出.zd"
  (cd "$folder" && LANG=$locale LC_ALL=$locale ${wine:+"$wine"} "$zdbuild" --order=qs --id=dqs --output=plain.zd \
    table.txt </dev/null >"$work/out" 2>"$work/err") || true
  if ! grep -q '^4 entries' "$work/out" || [ ! -s "$folder/輸出.zd" ]; then
    echo "FAIL: $locale: $(cat "$work/out" "$work/err") $(ls "$folder")"
    status=1
  fi
done
[ "$status" = 0 ] && echo "PASS"
exit "$status"
