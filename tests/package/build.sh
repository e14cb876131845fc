#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Run as root inside a fresh Debian root by scripts/test-package.sh, with the
# checkout in /srv/qisong/source: builds the packages as Debian's build
# servers would and leaves them in /srv/qisong/out/first and .../second.
#   - the build dependencies are debian/control's alone, on top of
#     build-essential;
#   - an ordinary user builds the source and binary packages with the tests
#     on, in his private (0700) home;
#   - lintian on the source and binary packages finds no error and no
#     warning (overrides in debian/ say why each is there);
#   - the AppStream files and the desktop entry validate, and every manual
#     page renders without a warning;
#   - a copy whose version is raised (as the next release's would be) is
#     built without tests, for the upgrade.
#   build.sh JOBS
set -euo pipefail
jobs=$1
source=/srv/qisong/source out=/srv/qisong/out
log=/srv/qisong/log
source "$(dirname "$0")/roothelpers.sh"

quietly apt-update apt_get update
quietly apt-build-essential apt_get install build-essential fakeroot lintian
step=$SECONDS
quietly apt-build-dep apt_get build-dep "$source"
echo "(build dependencies installed in $((SECONDS - step)) s)"
apt_get autoclean >/dev/null

useradd --create-home --shell /bin/bash builder
[ "$(stat -c %a /home/builder)" = 700 ] || chmod 700 /home/builder
as_builder() {
  runuser -u builder -- env -i PATH=/usr/bin:/bin HOME=/home/builder USER=builder LOGNAME=builder \
    "$@"
}
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
mkdir -p /home/builder/first "/home/builder/second"
cp -r "$source" "/home/builder/first/qisong-$version"

# The next version: CMake's and the changelog's, raised together in a copy.
next="$version.1"
cp -r "$source" "/home/builder/second/qisong-$next"
sed -i "s/^project(qisong VERSION $version /project(qisong VERSION $next /" \
  "/home/builder/second/qisong-$next/CMakeLists.txt"
grep -q "^project(qisong VERSION $next " "/home/builder/second/qisong-$next/CMakeLists.txt" ||
  fail "the project's version is not $version in CMakeLists.txt"
changelog="/home/builder/second/qisong-$next/debian/changelog"
{
  printf 'qisong (%s) unstable; urgency=medium\n\n  * The next version, for the upgrade test.\n\n' "$next"
  printf ' -- 青松 maintainers <maintainers@qisong.invalid>  %s\n\n' "$(date -R)"
  cat "$changelog"
} >"$changelog.new"
mv "$changelog.new" "$changelog"
chown -R builder: /home/builder/first /home/builder/second

echo "== building $version as an ordinary user, tests on"
step=$SECONDS
# HOME names no folder, as on Debian's build servers: the build and its
# tests write nothing there.
(cd "/home/builder/first/qisong-$version" &&
  quietly build-first as_builder HOME=/sbuild-nonexistent DEB_BUILD_OPTIONS="parallel=$jobs" \
    dpkg-buildpackage -us -uc)
echo "(built and tested in $((SECONDS - step)) s)"
grep -q '100% tests passed' "$log/build-first" || fail "the tests did not run in the package build"

echo "== lintian, while $next builds"
step=$SECONDS
changes=$(ls /home/builder/first/qisong_"$version"_*.changes)
as_builder lintian --fail-on error,warning --info --display-level '>=warning' "$changes" \
  >"$log/lintian" 2>&1 &
lintian=$!
(cd "/home/builder/second/qisong-$next" &&
  quietly build-second as_builder DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
    dpkg-buildpackage -b -us -uc)
status=0
wait "$lintian" || status=$?
cat "$log/lintian"
[ "$status" -eq 0 ] || fail "lintian: status $status"
echo "(lintian and the second build: $((SECONDS - step)) s)"

mkdir -p "$out/first" "$out/second"
for f in /home/builder/first/*.deb; do [[ "$f" == *-dbgsym_* ]] || cp "$f" "$out/first/"; done
for f in /home/builder/second/*.deb; do [[ "$f" == *-dbgsym_* ]] || cp "$f" "$out/second/"; done
ls "$out/first" "$out/second"

echo "== appstreamcli, desktop-file-validate, the manual pages"
x=/tmp/extracted
for f in "$out"/first/*.deb; do dpkg-deb -x "$f" "$x"; done
appstreamcli validate --no-net "$x"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"
desktop-file-validate "$x/usr/share/applications/lktv410.desktop" || fail "desktop-file-validate"
for file in "$x"/usr/share/man/man[18]/*.gz; do
  page=${file#"$x/usr/share/man/"}
  (cd "$x/usr/share/man" && LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" \
    2>/tmp/man.err >/tmp/man.out) || fail "man $page"
  [ ! -s /tmp/man.err ] || fail "man $page: $(cat /tmp/man.err)"
  grep -q SYNOPSIS /tmp/man.out || fail "man $page: no synopsis"
done
