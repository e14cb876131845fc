#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# lktv410-start: starts the table editor in its install directory C:\qisong
# (under the drive mapping, as zdbuild --paths gives it), so that include
# lines name files there. The directory is made when it is missing, with
# what a first start needs: the sample tables, slot 10 including the phrase
# pack, and the flag library and input method module that qsinst copies
# from there (qisong-prepare.sh).
# Without a display the editor says so and exits with its own status, the
# directory prepared all the same: the tools and the input method use it.
# The paths below are filled in by CMake, relative to this script once
# installed.
here=$(dirname "$(readlink -f "$0")")
# The version is the editor's; asking for it prepares nothing.
[ "$#" -eq 1 ] && [ "$1" = --version ] && exec "$here/lktv410" --version
share="@LAUNCHER_SHARE@"
. "$share/qisong-prepare.sh"
prepare_paths "@LAUNCHER_ZDBUILD@" || exit 1
prepare_install "@LAUNCHER_SAMPLES@" "@LAUNCHER_PACK@" "@LAUNCHER_FLAGLIB@" "@LAUNCHER_IME@" \
  "@LAUNCHER_ZDBUILD@" || exit 1
cd "$install" || exit 1
exec "$here/lktv410" "$@"
