#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every place that shows the project's version shows CMake's: each program's
# --version, the IBus component, the manual pages' headers, the AppStream
# releases and NEWS. The version is written once; this catches the places
# that copy it by hand and a program that lost its --version.
#   versions_test.sh VERSION SOURCE_DIR IBUS_COMPONENT|- PROGRAM...
set -euo pipefail
version=$1 source=$2 component=$3
shift 3
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

for program in "$@"; do
  name=$(basename "$program" .exe)
  out=$("$program" --version 2>&1) || fail "$name --version: status $?: $out"
  [ "${out%%$'\n'*}" = "$name (qisong) $version" ] || fail "$name --version said: ${out%%$'\n'*}"
done
if [ "$component" != - ]; then
  grep -q "<version>$version</version>" "$component" || fail "$component: $(grep '<version>' "$component")"
fi
for page in "$source"/man/*.[1-8]; do
  grep -q '^\.so ' "$page" && continue
  grep -q "^\.TH [^ ]* [1-8] [0-9-]* \"qisong $version\" " "$page" ||
    fail "$(basename "$page"): $(grep '^\.TH' "$page")"
done
while IFS= read -r metainfo; do
  newest=$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
  [ "$newest" = "$version" ] || fail "$metainfo: newest release '$newest'"
done < <(find "$source" -name '*.metainfo.xml' -not -path '*/build*')
newest=$(grep -m 1 -E '^[0-9]+\.[0-9]' "$source/NEWS" | cut -d' ' -f1)
[ "$newest" = "$version" ] || fail "NEWS: newest release '$newest'"
[ "$status" -eq 0 ] && echo "PASS: $version everywhere"
exit "$status"
