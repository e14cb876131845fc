# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced by the scripts that run inside a package root (build.sh,
# install.sh), after they set log: failing, apt-get as the roots use it,
# and a step whose output is kept in $log and shown only when it fails.
mkdir -p "$log"
fail() {
  echo "FAIL: $*"
  exit 1
}
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o APT::Install-Recommends=false "$@"; }
quietly() {
  local name=$1
  shift
  "$@" >"$log/$name" 2>&1 || { tail -60 "$log/$name"; fail "$name: $*"; }
}
