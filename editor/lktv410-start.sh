#!/bin/sh
# lktv410-start: starts the table editor in its install directory C:\qisong
# (under the drive mapping), so that include lines name files there. The
# directory is made when it is missing.
drives="${QISONG_DRIVES:-${XDG_DATA_HOME:-$HOME/.local/share}/qisong/drives}"
system="${QISONG_SYSTEM_DIR:-C:\\WINDOWS\\SYSTEM32}"
letter=$(printf '%s' "$system" | cut -c1 | tr '[:upper:]' '[:lower:]')
install="$drives/$letter/qisong"
mkdir -p "$install" || exit 1
cd "$install" || exit 1
here=$(dirname "$(readlink -f "$0")")
exec "$here/lktv410" "$@"
