# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced, not run: the drive mapping in shell, as the programs have it.
# Sets
#   drives      the folder that stands for drive letters ($QISONG_DRIVES,
#               else $XDG_DATA_HOME/qisong/drives, else ~/.local/share/...)
#   system      the Windows system directory ($QISONG_SYSTEM_DIR, else
#               C:\WINDOWS\SYSTEM32)
#   letter      its drive letter, in lower case (the drive folder's name)
#   install     the host path of the install directory X:\qisong
#   system_dir  the host path of the system directory
# XDG_DATA_HOME counts only when it is absolute, as the XDG rules say.
case "${XDG_DATA_HOME:-}" in
  /*) qisong_data="$XDG_DATA_HOME" ;;
  *) qisong_data="$HOME/.local/share" ;;
esac
drives="${QISONG_DRIVES:-$qisong_data/qisong/drives}"
unset qisong_data
system="${QISONG_SYSTEM_DIR:-C:\\WINDOWS\\SYSTEM32}"
# A system directory longer than a Windows path buffer reads as none: drive C.
if [ "${#system}" -ge 260 ]; then system="C:"; fi
letter=$(printf '%s' "$system" | cut -c1 | tr '[:upper:]' '[:lower:]')
install="$drives/$letter/qisong"
system_dir="$drives/$letter/$(printf '%s' "$system" | cut -c4- | tr '\\' /)"
