#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Debian packages as Debian builds them and users get them, each part in
# a fresh Debian 12 root made for the run from a base that mmdebstrap makes
# once and keeps as a tarball (in $QISONG_CACHE, ~/.cache/qisong unless
# set, with the downloaded packages beside it):
#   - the build root (tests/package/build.sh): the build dependencies from
#     debian/control alone, the source and binary packages built by an
#     ordinary user with the tests on, lintian on them with no error and no
#     warning, the AppStream files, desktop entry and manual pages checked,
#     and a second version (its version raised in a copy) built for the
#     upgrade;
#   - the install root (tests/package/install.sh): what an engine and its
#     data pull in, against fcitx5-chewing; then the packages installed, a
#     new user typing through fcitx5 and seeing 青松 in IBus, registering
#     with qsinst, the second version installed over the first and loaded
#     by that user's fcitx5, a reinstall and a purge that leave the user's
#     files as they were and nothing of the packages.
#
#   scripts/test-package.sh         (as root: it makes the roots)
# QISONG_PACKAGE_DEBS=DIR takes the packages of an earlier run (the debs
# folder of its logs) and skips the build root; QISONG_PACKAGE_JOBS (6)
# is the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

[ "$(id -u)" -eq 0 ] || { echo "test-package.sh makes Debian roots: run it as root"; exit 1; }
source scripts/packages.sh
install_missing mmdebstrap

cache=${QISONG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qisong}
mirror=${QISONG_DEBIAN_MIRROR:-http://deb.debian.org/debian}
base="$cache/bookworm-important.tar"
mkdir -p "$cache/archives/partial"

work=$(mktemp -d /tmp/qisong-package.XXXXXX)
# The roots hold nothing mounted once their namespace is gone, so removing
# them touches nothing outside.
# The logs of the last run stay in $logs.
logs=${QISONG_PACKAGE_LOGS:-/tmp/qisong-package-logs}
rm -rf "$logs"
mkdir -p "$logs"
finish() {
  for root in build install; do
    [ -d "$work/$root/srv/qisong/log" ] && cp -r "$work/$root/srv/qisong/log" "$logs/$root"
  done
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# inroot ROOT COMMAND...: COMMAND inside ROOT, with /proc, /dev and the
# package cache mounted, in mount and PID namespaces of its own: nothing it
# mounts shows outside, and nothing it starts outlives it. ROOT becomes the
# namespace's root (pivot_root, not chroot), so that a user in it may make
# user namespaces, as the tests do.
inroot() {
  local root=$1
  shift
  unshare --mount --pid --fork --kill-child --propagation private /bin/sh -ec '
    root=$1 cache=$2
    shift 2
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --bind "$cache/archives" "$root/var/cache/apt/archives"
    mkdir -p "$root/.host"
    cd "$root"
    pivot_root . .host
    umount -l /.host
    rmdir /.host
    exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
  ' sh "$root" "$cache" "$@"
}

# newroot NAME: a fresh root from the base, its services never started by
# a package's scripts; the base is made first when there is none or it is a
# week old.
newroot() {
  local root="$work/$1"
  if [ ! -s "$base" ] || [ -n "$(find "$base" -mtime +6)" ]; then
    echo "== making the base root with mmdebstrap (once a week)"
    local made=$SECONDS
    rm -rf "$base.new"
    mmdebstrap --quiet --variant=important --format=tar \
      bookworm "$base.new" "deb $mirror bookworm main" >"$work/mmdebstrap.log" 2>&1 ||
      { tail -20 "$work/mmdebstrap.log"; fail "mmdebstrap"; }
    mv "$base.new" "$base"
    echo "(base made in $((SECONDS - made)) s)"
  fi
  mkdir "$root"
  tar -xf "$base" -C "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mkdir -p "$root/srv/qisong"
}

# The checkout as git has it, the way a source package would carry it.
tree() {
  git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$1"
}

if [ -n "${QISONG_PACKAGE_DEBS:-}" ]; then
  # The packages of an earlier run (its logs' debs folder): the install root alone.
  cp -r "$QISONG_PACKAGE_DEBS" "$work/debs"
  build_time=0
else
  echo "== the build root"
  step=$SECONDS
  newroot build
  mkdir "$work/build/srv/qisong/source"
  tree "$work/build/srv/qisong/source"
  inroot "$work/build" /bin/bash /srv/qisong/source/tests/package/build.sh \
    "${QISONG_PACKAGE_JOBS:-6}" || fail "the build root"
  build_time=$((SECONDS - step))
  cp -r "$work/build/srv/qisong/out" "$work/debs"
  cp -r "$work/build/srv/qisong/log" "$logs/build"
  rm -rf "$work/build"
fi
cp -r "$work/debs" "$logs/debs"

echo "== the install root"
step=$SECONDS
newroot install
mkdir "$work/install/srv/qisong/tests"
cp -r tests/package tests/e2e/desktop.sh "$work/install/srv/qisong/tests/"
cp -r "$work/debs" "$work/install/srv/qisong/debs"
inroot "$work/install" /bin/bash /srv/qisong/tests/package/install.sh || fail "the install root"
install_time=$((SECONDS - step))

echo "build root: ${build_time} s; install root: ${install_time} s; this whole script: $((SECONDS - start)) s"
echo "PASS"
