# SPDX-License-Identifier: LGPL-2.1-or-later
# shellcheck shell=sh
# Sourced, not run: where the install directory is, and preparing it as a
# new user's first start needs it. Never replaces a file that is there, so
# a user's own tables, dictionaries and modules stay as they are.
#
#   prepare_paths ZDBUILD
#
# Sets install and system_dir, the host paths of the install directory and
# of the system directory (empty when that is no drive path), as ZDBUILD
# --paths gives them: the drive rule is the programs' alone. Fails when it
# gives none (no home folder to keep the drives in).
#
#   prepare_install SAMPLES PACK FLAGLIB IMEMODULE ZDBUILD
#
#   SAMPLES    folder of sample tables (lkt-*.txt), copied where no file of that
#              name is yet
#   PACK       the phrase pack: when it exists and slot 10 (lkt-qs0.txt) has
#              no table yet, that slot is made to include it by host path,
#              so the pack stays the package's and the slot the user's
#   FLAGLIB    qs32zd.dll: linked into the install directory (qsinst copies
#              it from there) and the system directory, when there is one
#              (zdbuild and the input method bind it there), where none is
#   IMEMODULE  qs32.ime: linked into the install directory for qsinst
#   ZDBUILD    builds the dictionaries of the tables made here
#
# Any argument may be empty or name a missing file: that part is skipped.
prepare_paths() {
  _paths=$("$1" --paths) || return 1
  install=$(printf '%s\n' "$_paths" | sed -n 1p)
  system_dir=$(printf '%s\n' "$_paths" | sed -n 2p)
  unset _paths
  [ -n "$install" ]
}

prepare_install() {
  _samples="$1" _pack="$2" _flaglib="$3" _imemodule="$4" _zdbuild="$5" _made=""
  mkdir -p "$install" || return 1
  if [ -n "$system_dir" ]; then mkdir -p "$system_dir" || return 1; fi
  if [ -n "$_samples" ]; then
    for _sample in "$_samples"/lkt-*.txt; do
      [ -f "$_sample" ] || continue
      _name=$(basename "$_sample")
      [ -e "$install/$_name" ] || [ -L "$install/$_name" ] && continue
      cp "$_sample" "$install/$_name" && _made="$_made $_name"
    done
  fi
  if [ -n "$_pack" ] && [ -f "$_pack" ] && ! [ -e "$install/lkt-qs0.txt" ] &&
    ! [ -L "$install/lkt-qs0.txt" ]; then
    _pack=$(readlink -f "$_pack")
    # Include lines are Big5 text ending in CR LF, the file name inside <>.
    { cat "$(dirname "$_pack")/lkt-qs0-head.txt" 2>/dev/null
      printf '#include <%s>\r\n' "$_pack"; } >"$install/lkt-qs0.txt" && _made="$_made lkt-qs0.txt"
  fi
  prepare_link "$_flaglib" "$install/qs32zd.dll"
  [ -z "$system_dir" ] || prepare_link "$_flaglib" "$system_dir/qs32zd.dll"
  prepare_link "$_imemodule" "$install/qs32.ime"
  # The tables made now get their dictionaries, so that their words type
  # at once; a dictionary that is there is the user's.
  if [ -n "$_zdbuild" ] && [ -x "$_zdbuild" ]; then
    for _name in $_made; do
      _slot=$(prepare_slot "$_name") || continue
      [ -e "$install/${_name%.txt}.zd" ] ||
        (cd "$install" && "$_zdbuild" --slot="$_slot" >/dev/null 2>&1) || true
    done
  fi
  unset _samples _pack _flaglib _imemodule _zdbuild _made _sample _name _slot
  return 0
}

# prepare_link TARGET LINK: a symbolic link to TARGET where nothing is at
# LINK, so that a package upgrade reaches it.
prepare_link() {
  [ -n "$1" ] && [ -f "$1" ] || return 0
  [ -e "$2" ] || [ -L "$2" ] || ln -s "$(readlink -f "$1")" "$2" 2>/dev/null || true
}

# prepare_slot NAME: the slot number of a table's file name (lkt-qs1.txt 1,
# lkt-qs0.txt 10, lkt-py1.txt 11, lkt-ib0.txt 30); fails for other names.
prepare_slot() {
  case "$1" in
    lkt-qs[0-9].txt) set -- 0 "$1" ;;
    lkt-py[0-9].txt) set -- 10 "$1" ;;
    lkt-ib[0-9].txt) set -- 20 "$1" ;;
    *) return 1 ;;
  esac
  set -- "$1" "${2#lkt-??}"
  set -- "$1" "${2%.txt}"
  if [ "$2" = 0 ]; then echo $(($1 + 10)); else echo $(($1 + $2)); fi
}
