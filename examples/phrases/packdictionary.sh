#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the phrase pack's system dictionary at build time: slot 10 made
# and built by the launcher's own routine (prepare_install), as a new
# user's first start makes it, in a drive folder of the build's own, so
# that it is the dictionary a user's first start would build.
#
#   packdictionary.sh SCRIPTS PACK ZDBUILD OUTPUT
#
#   SCRIPTS  the folder of prepare.sh
#   PACK     the phrase pack (taigi-words.txt, lkt-qs0-head.txt beside it)
#   ZDBUILD  the zdbuild to build with
#   OUTPUT   the dictionary to write
set -eu
scripts=$1 pack=$2 zdbuild=$3 output=$4
work="$output.drives"
rm -rf "$work"
mkdir -p "$work/run"
chmod 0700 "$work/run"
# Nothing of the user who builds is read or changed: not the drive folder,
# nor the dictionary-changed flag of the session.
QISONG_DRIVES="$work/drives" XDG_RUNTIME_DIR="$work/run"
export QISONG_DRIVES XDG_RUNTIME_DIR
unset QISONG_SYSTEM_DIR
. "$scripts/prepare.sh"
prepare_paths "$zdbuild"
prepare_install "" "$pack" "" "" "$zdbuild"
if ! [ -s "$install/lkt-qs0.zd" ]; then
  echo "packdictionary.sh: zdbuild built no dictionary of $pack" >&2
  exit 1
fi
cp "$install/lkt-qs0.zd" "$output.new"
mv -f "$output.new" "$output"
rm -rf "$work"
