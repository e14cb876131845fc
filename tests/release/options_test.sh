#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The manual page is each program's reference, its --help the short form:
# every option that --help names must be in the program's manual page, so
# that the two cannot drift apart.
#   options_test.sh SOURCE_DIR PROGRAM...
set -euo pipefail
source=$1
shift
status=0
for program in "$@"; do
  name=$(basename "$program" .exe)
  page=$(ls "$source"/man/"$name".[1-8] 2>/dev/null | head -n 1)
  if [ -z "$page" ]; then
    echo "FAIL: $name has no manual page"
    status=1
    continue
  fi
  # No display, no session: --help answers without either.
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" --help 2>&1 || true)
  # Manual pages spell a dash as \- (groff), or as it stands.
  manual=$(sed 's/\\-/-/g' "$page")
  for option in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
    grep -q -- "$option\b" <<<"$manual" || {
      echo "FAIL: $name --help names $option, which $(basename "$page") does not"
      status=1
    }
  done
done
[ "$status" -eq 0 ] && echo "PASS: every option of --help is in the manual pages"
exit "$status"
