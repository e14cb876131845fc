#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The packages take their version from debian/changelog, the one place
# Debian reads it: its newest entry must be CMake's project version (with a
# Debian revision, when there is one, behind it).
#   changelog_test.sh VERSION CHANGELOG
set -euo pipefail
version=$1 changelog=$2
top=$(sed -n '1s/^[a-z0-9][a-z0-9+.-]* (\([^)]*\)).*/\1/p' "$changelog")
[ -n "$top" ] || { echo "FAIL: first line not understood: $(head -n 1 "$changelog")"; exit 1; }
upstream=${top#*:}
case "$upstream" in *-*) upstream=${upstream%-*} ;; esac
[ "$upstream" = "$version" ] || {
  echo "FAIL: debian/changelog's newest version is $top, the project's $version"
  exit 1
}
echo "PASS: $top"
