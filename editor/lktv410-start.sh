#!/bin/sh
# lktv410-start: starts the table editor in its install directory C:\qisong
# (under the drive mapping), so that include lines name files there. The
# directory is made when it is missing.
here=$(dirname "$(readlink -f "$0")")
. "$here/qisong-drives.sh"
mkdir -p "$install" || exit 1
cd "$install" || exit 1
exec "$here/lktv410" "$@"
