#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Run as root inside a fresh Debian root by scripts/test-package.sh, with the
# packages in /srv/qisong/debs/first and .../second (a later version):
#   - what fcitx5-qisong and ibus-qisong with their data would install
#     without Recommends: at most 1.3 times the packages and bytes of
#     fcitx5-chewing and ibus-chewing, no Qt for either, no fcitx5 for IBus;
#   - the first version installed, the files where users and programs look;
#   - a new user's first session (user.sh first): fcitx5 and IBus list 青松,
#     the editor prepares the user's tables, 台灣 and a word of the phrase
#     pack type through fcitx5, qsinst and qsreg register him;
#   - the second version installed over the first, and the same user's next
#     session (user.sh upgraded): his fcitx5 loads the second version's
#     engine, not a copy of the first;
#   - a reinstall (as an upgrade runs its scripts) and a purge, after either
#     the user's files the same bytes, and after the purge nothing of the
#     packages left.
set -euo pipefail
here=/srv/qisong/tests
debs=/srv/qisong/debs
log=/srv/qisong/log
source "$(dirname "$0")/roothelpers.sh"
packages=(qisong qisong-data qisong-editor fcitx5-qisong ibus-qisong)
deb() { ls "$debs/$1/$2"_*.deb; }
first=() second=()
for p in "${packages[@]}"; do
  f=$(deb first "$p") || fail "no $p package"
  first+=("$f")
  f=$(deb second "$p") || fail "no $p package of the second version"
  second+=("$f")
done
# The multiarch folder, where the C library lies.
multiarch=$(dpkg-query -L "libc6:$(dpkg --print-architecture)" | sed -n 's|^\(/usr\)\{0,1\}/lib/\([^/]*\)/libc\.so\.6$|\2|p' | head -1)
[ -n "$multiarch" ] || fail "no multiarch folder"

quietly apt-update apt_get update

echo "== what an engine and its data install, without Recommends"
# footprint NAME INSTALLABLE...: the packages that installing them would add
# to this root, one a line with its installed size in KiB, into $log/NAME.
footprint() {
  local name=$1 package version size
  shift
  apt_get install -s "$@" 2>"$log/$name.err" | sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1 \2/p' |
    while read -r package version; do
      size=""
      for f in "$debs"/first/"${package%:*}"_*.deb; do
        [ -f "$f" ] && size=$(dpkg-deb -f "$f" Installed-Size)
      done
      [ -n "$size" ] || size=$(apt-cache show --no-all-versions "${package%:*}=$version" |
        sed -n 's/^Installed-Size: //p' | head -1)
      echo "$package $size"
    done >"$log/$name"
  [ -s "$log/$name" ] || { cat "$log/$name.err"; fail "apt-get install -s $*"; }
}
declare -A labels
count() { wc -l <"$log/$1"; }
kib() { awk '{ s += $2 } END { print s }' "$log/$1"; }
footprint fcitx5-chewing fcitx5-chewing
footprint fcitx5 "$(deb first fcitx5-qisong)" "$(deb first qisong-data)"
footprint ibus-chewing ibus-chewing
footprint ibus "$(deb first ibus-qisong)" "$(deb first qisong-data)"
labels=([fcitx5-chewing]=fcitx5-chewing [fcitx5]="fcitx5-qisong + qisong-data"
  [ibus-chewing]=ibus-chewing [ibus]="ibus-qisong + qisong-data")
for f in fcitx5-chewing fcitx5 ibus-chewing ibus; do
  printf '%-28s %3d packages, %7d KiB\n' "${labels[$f]}" "$(count $f)" "$(kib $f)"
done
# 1.3 times, in whole numbers: 10 x ours <= 13 x chewing's, each engine
# against chewing's for the same framework.
for pair in fcitx5:fcitx5-chewing ibus:ibus-chewing; do
  ours=${pair%:*} theirs=${pair#*:}
  ((10 * $(count "$ours") <= 13 * $(count "$theirs"))) || fail "${labels[$ours]}: too many packages"
  ((10 * $(kib "$ours") <= 13 * $(kib "$theirs"))) || fail "${labels[$ours]}: too many bytes"
done
if grep -E '^libqt6' "$log/fcitx5" "$log/ibus"; then fail "an engine pulls Qt"; fi
if grep -E '^(lib)?fcitx5' "$log/ibus"; then fail "the IBus engine pulls fcitx5"; fi

echo "== installing the first version"
# Beside the packages: what the checks drive them with.
quietly apt-install apt_get install "${first[@]}" xvfb xdotool dbus-daemon dbus-bin fcitx5 \
  fcitx5-frontend-qt6 ibus libglib2.0-bin fonts-arphic-uming man-db
lists=/tmp/files
for p in "${packages[@]}"; do dpkg-query -L "$p"; done | sort -u >"$lists"
for f in /usr/bin/lktv410 /usr/bin/lktv410-start /usr/bin/zdbuild /usr/bin/zddump /usr/bin/zdlookup \
  /usr/bin/qsinst /usr/bin/qsreg "/usr/lib/$multiarch/qisong/qs32zd.dll" \
  "/usr/lib/$multiarch/fcitx5/qisong.so" /usr/share/fcitx5/addon/qisong.conf \
  /usr/share/fcitx5/inputmethod/qisong.conf /usr/libexec/ibus-engine-qisong \
  /usr/share/ibus/component/qisong.xml /usr/share/qisong/phrases/taigi-words.txt; do
  [ -e "$f" ] || fail "not installed: $f"
done
if grep -q '^/usr/bin/.*\.dll$' "$lists"; then fail "a .dll in /usr/bin"; fi
# The installed pages, found by name as a user asks for them.
for page in zdbuild zddump zdlookup qsinst qsreg lktv410 lktv410-start; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 "$page" >/tmp/man.out 2>/tmp/man.err ||
    fail "man $page (installed)"
  if [ -s /tmp/man.err ] || ! grep -q SYNOPSIS /tmp/man.out; then
    fail "man $page (installed): $(cat /tmp/man.err)"
  fi
done

# A new user, nothing of 青松 in his home, and a display and session bus of
# his own (user.sh starts them).
useradd --create-home --shell /bin/bash qsuser
uid=$(id -u qsuser)
install -d -m 0700 -o qsuser -g qsuser "/run/user/$uid"
install -d -m 1777 /tmp/.X11-unix
session() {
  runuser -u qsuser -- env -i PATH=/usr/bin:/bin HOME=/home/qsuser USER=qsuser LOGNAME=qsuser \
    LANG=C.UTF-8 XDG_RUNTIME_DIR="/run/user/$uid" MULTIARCH="$multiarch" \
    bash "$here/package/user.sh" "$@"
}
session first || fail "the new user's first session"

echo "== upgrading to the second version"
quietly apt-upgrade apt_get install "${second[@]}"
want=$(dpkg-deb -f "$(deb second fcitx5-qisong)" Version)
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Version}' "$p")" = "$want" ] || fail "$p is not at $want"
done
session upgraded || fail "the user's session after the upgrade"

# Everything of the user's as it is now, to compare after a reinstall
# (what an upgrade runs) and after the purge.
userfiles() {
  (cd /home/qsuser && find . -type f ! -path './.cache/*' -print0 | sort -z | xargs -0 sha256sum)
}
userfiles >/tmp/user-before

echo "== reinstalling"
quietly apt-reinstall apt_get install --reinstall "${second[@]}"
userfiles | cmp -s /tmp/user-before - || fail "the reinstall changed the user's files"

echo "== purging"
for p in "${packages[@]}"; do dpkg-query -L "$p"; done | sort -u >>"$lists"
quietly apt-purge apt_get purge "${packages[@]}"
left=()
while IFS= read -r f; do
  [ -d "$f" ] && ! [ -L "$f" ] && continue
  { [ -e "$f" ] || [ -L "$f" ]; } && left+=("$f")
done < <(sort -u "$lists")
for d in /usr/share/qisong "/usr/lib/$multiarch/qisong" /usr/share/doc/qisong; do
  [ -e "$d" ] && left+=("$d")
done
((${#left[@]} == 0)) || fail "left after the purge: ${left[*]}"
userfiles | cmp -s /tmp/user-before - || fail "the purge changed the user's files"

echo "== the packages"
for f in "${second[@]}"; do
  printf '%-36s %8d bytes, installed %6s KiB\n' "$(basename "$f")" "$(stat -c %s "$f")" \
    "$(dpkg-deb -f "$f" Installed-Size)"
done
