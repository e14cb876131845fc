#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The launcher in environments that once sent it elsewhere than the
# programs: it prepares the install directory zdbuild --paths names, and
# nothing beside it. Each case runs in a mount namespace of its own whose
# password database gives the user a home in the test's folder, so that
# "HOME unset" never reaches the real one: /etc there is an overlay whose
# passwd is the case's, which no account made meanwhile elsewhere replaces.
#   launcher_hostile_test.sh LAUNCHER ZDBUILD
set -euo pipefail
launcher="$1" zdbuild="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The cases: name, environment (as env takes it), the drives' folder below
# the case's folder, what lies in that folder two levels down afterwards.
long="D:\\$(printf 'x%.0s' $(seq 300))"
cases=(
  "HOME unset|-u HOME|pw/.local/share/qisong/drives|c c/WINDOWS c/WINDOWS/SYSTEM32 c/qisong"
  "HOME relative|HOME=home|pw/.local/share/qisong/drives|c c/WINDOWS c/WINDOWS/SYSTEM32 c/qisong"
  "XDG_DATA_HOME relative|XDG_DATA_HOME=share|home/.local/share/qisong/drives|c c/WINDOWS c/WINDOWS/SYSTEM32 c/qisong"
  "QISONG_DRIVES|QISONG_DRIVES=@/d|d|c c/WINDOWS c/WINDOWS/SYSTEM32 c/qisong"
  "system directory on drive d|QISONG_SYSTEM_DIR=d:\\W|home/.local/share/qisong/drives|d d/W d/qisong"
  "system directory with slashes|QISONG_SYSTEM_DIR=e:/x/y|home/.local/share/qisong/drives|e e/qisong"
  "system directory too long|QISONG_SYSTEM_DIR=$long|home/.local/share/qisong/drives|c c/qisong"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setting drives expected <<<"$entry"
  dir="$work/${name// /-}"
  mkdir -p "$dir/home" "$dir/pw" "$dir/etc" "$dir/overlay"
  printf 'root:x:0:0::%s:/bin/sh\n' "$dir/pw" >"$dir/etc/passwd"
  environment=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QISONG_DRIVES
    -u QISONG_SYSTEM_DIR -u XDG_DATA_HOME)
  if [[ "$setting" == "-u "* ]]; then
    environment+=($setting)
  else
    environment+=(HOME="$dir/home" "${setting//@/$dir}")
  fi
  # Inside: the password database swapped, then the programs' answer and
  # the launcher in the same environment, from the case's folder.
  status=0
  (cd "$dir" && unshare -rm sh -c '
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/etc,workdir=$1/overlay" /etc || exit 99
    zdbuild=$2 launcher=$3
    shift 3
    env "$@" "$zdbuild" --paths >paths
    exec env "$@" "$launcher" >out 2>err' \
    sh "$dir" "$zdbuild" "$launcher" "${environment[@]}") || status=$?
  [ "$status" -eq 3 ] || fail "$name: status $status: $(cat "$dir/err" 2>/dev/null)"
  [ "$(head -n 1 "$dir/paths")" = "$dir/$drives/${expected%% *}/qisong" ] ||
    fail "$name: zdbuild --paths gave $(cat "$dir/paths")"
  [ -s "$dir/$drives/${expected%% *}/qisong/lkt-qs1.zd" ] ||
    fail "$name: the install directory was not prepared: $(cd "$dir" && find . | sort)"
  made=$(cd "$dir/$drives" && find . -mindepth 1 -maxdepth 3 -type d | sed 's|^\./||' | sort | tr '\n' ' ')
  [ "$made" = "$expected " ] || fail "$name: the drives hold: $made"
done
echo "PASS"
