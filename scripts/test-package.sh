#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Debian packages, end to end: build them from a copy of this checkout
# (dpkg-buildpackage writes beside the source, so never beside this one),
# check them with lintian and appstreamcli, install them with apt (root),
# and check as a new user with a home of its own, on a session bus and an
# Xvfb of its own:
#   - fcitx5 lists 青松 from the system folders alone, and IBus too when
#     the IBus engine was built;
#   - the editor starts from the desktop entry's command and prepares the
#     install directory (samples, slot 10 with the phrase pack, the
#     modules, the first dictionaries);
#   - 台灣 and a word of the phrase pack type into it through fcitx5;
#   - qsinst still registers per user;
#   - every manual page renders without a warning.
# Then the packages are reinstalled (as an upgrade is) and purged, always,
# and nothing of theirs may be left; the user's files are the same bytes
# after either.
#
#   scripts/test-package.sh         (as root; QISONG_PACKAGE_CHECK=1 runs
#                                    the tests inside the package build too)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

[ "$(id -u)" -eq 0 ] || { echo "test-package.sh installs packages: run it as root"; exit 1; }
source scripts/packages.sh
source tests/e2e/desktop.sh
install_missing debhelper dpkg-dev lintian appstream desktop-file-utils man-db xvfb xdotool \
  dbus fcitx5 fcitx5-frontend-qt6 libglib2.0-bin ibus libqt6svg6 fonts-arphic-uming
packages=(qisong qisong-dev fcitx5-qisong ibus-qisong)
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'installed'; then
    echo "FAIL: $p is installed already; this test installs and purges it itself"
    exit 1
  fi
done

work=$(mktemp -d /tmp/qisong-package.XXXXXX)
pids=()
installed=()
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@"; }
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 0.2
  # Never leave the packages on the machine, whatever failed.
  if ((${#installed[@]})); then apt_get purge "${installed[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in fcitx5 editor ibus; do
    [ -s "$work/$log.log" ] && { echo "--- $log log"; tail -30 "$work/$log.log"; }
  done
  exit 1
}

echo "== building the packages"
src="$work/qisong-0.1"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$src"
profiles=()
# The IBus engine's package needs the engine's CMake target.
if ! grep -rqs --include=CMakeLists.txt 'ibus-engine-qisong' "$src"; then
  echo "(this tree has no IBus engine: building without ibus-qisong)"
  profiles=(-Ppkg.qisong.noibus)
fi
options="nocheck"
[ "${QISONG_PACKAGE_CHECK:-0}" = 1 ] && options=""
build_start=$SECONDS
(cd "$src" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -b -us -uc -j"$(nproc)" \
  "${profiles[@]}") >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "dpkg-buildpackage"; }
build_time=$((SECONDS - build_start))
debs=()
for p in "${packages[@]}"; do
  for f in "$work/${p}_"*.deb; do [ -f "$f" ] && debs+=("$f") && installed+=("$p"); done
done
((${#debs[@]} >= 3)) || fail "packages missing: $(ls "$work")"

echo "== lintian"
# Errors fail; the warnings kept are explained in debian/README.source.
lintian --fail-on error "$work"/qisong_0.1_*.changes | tee "$work/lintian.log" ||
  fail "lintian found errors"

echo "== appstreamcli and desktop-file-validate"
x="$work/extracted"
for f in "${debs[@]}"; do dpkg-deb -x "$f" "$x"; done
appstreamcli validate --no-net "$x"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"
desktop-file-validate "$x/usr/share/applications/lktv410.desktop" || fail "desktop-file-validate"

echo "== manual pages render"
for page in zdbuild zddump zdlookup qsinst qsreg lktv410 lktv410-start; do
  file="$x/usr/share/man/man1/$page.1.gz"
  [ -e "$file" ] || fail "no manual page $page"
  (cd "$x/usr/share/man" && LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "man1/$page.1.gz" \
    2>"$work/man.err" >"$work/man.out") || fail "man $page"
  [ ! -s "$work/man.err" ] || fail "man $page: $(cat "$work/man.err")"
  grep -q SYNOPSIS "$work/man.out" || fail "man $page: no synopsis"
done

echo "== installing"
apt_get install --no-install-recommends "${debs[@]}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install"; }
lists="$work/files"
for p in "${installed[@]}"; do dpkg-query -L "$p"; done | sort -u >"$lists"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in /usr/bin/lktv410 /usr/bin/lktv410-start /usr/bin/zdbuild /usr/bin/zddump /usr/bin/zdlookup \
  /usr/bin/qsinst /usr/bin/qsreg "/usr/lib/$multiarch/qisong/qs32zd.dll" \
  "/usr/lib/$multiarch/fcitx5/qisong.so" /usr/share/fcitx5/addon/qisong.conf \
  /usr/share/fcitx5/inputmethod/qisong.conf /usr/include/qisong/qs32zd.h \
  /usr/share/qisong/phrases/taigi-words.txt; do
  [ -e "$f" ] || fail "not installed: $f"
done
if grep -q '^/usr/bin/.*\.dll$' "$lists"; then fail "a .dll in /usr/bin"; fi
# The installed pages, found by name as a user asks for them.
for page in zdbuild zddump zdlookup qsinst qsreg lktv410 lktv410-start; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 "$page" >"$work/man.out" 2>"$work/man.err" ||
    fail "man $page (installed)"
  if [ -s "$work/man.err" ] || ! grep -q SYNOPSIS "$work/man.out"; then
    fail "man $page (installed): $(cat "$work/man.err")"
  fi
done
ibus_engine=""
[[ " ${installed[*]} " == *" ibus-qisong "* ]] && ibus_engine=1

# A new user: nothing of 青松 in the home.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
unset QISONG_DRIVES QISONG_SYSTEM_DIR XMODIFIERS GTK_IM_MODULE QT_IM_MODULE
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
qisong="$XDG_DATA_HOME/qisong/drives/c/qisong"

start_display
start_session_bus

controller() {
  local method="$1"
  shift
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    "org.fcitx.Fcitx.Controller1.$method" "$@"
}
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

echo "== fcitx5 lists 青松 from the system folders"
# The user's choice of input methods (fcitx5's configuration tool writes
# this): the keyboard, then 青松. Its descriptions are the package's only.
mkdir -p "$XDG_CONFIG_HOME/fcitx5"
printf '%s\n' '[Groups/0]' 'Name=Default' 'Default Layout=us' 'DefaultIM=keyboard-us' '' \
  '[Groups/0/Items/0]' 'Name=keyboard-us' 'Layout=' '' '[Groups/0/Items/1]' 'Name=qisong' \
  'Layout=' '' '[GroupOrder]' '0=Default' >"$XDG_CONFIG_HOME/fcitx5/profile"
fcitx5 -D --verbose='*=4' --disable=wayland,waylandim,notificationitem,kimpanel \
  >"$work/fcitx5.log" 2>&1 &
pids+=($!)
waitfor 15 owned org.fcitx.Fcitx5 || fail "fcitx5 did not take its bus name"
controller AvailableInputMethods >"$work/available" 2>&1 || fail "AvailableInputMethods"
if ! grep -q '"qisong"' "$work/available" || ! grep -q '"青松"' "$work/available"; then
  fail "fcitx5 does not list 青松: $(cat "$work/available")"
fi
for f in "$XDG_DATA_HOME"/fcitx5/{addon,inputmethod}/qisong.conf; do
  [ ! -e "$f" ] || fail "the user has fcitx5 descriptions of his own: $f"
done

echo "== the editor from the desktop entry"
command=$(sed -n 's/^Exec=//p' /usr/share/applications/lktv410.desktop)
[ -n "$command" ] || fail "no Exec= in the desktop entry"
(cd / && QT_QPA_PLATFORM=xcb QT_IM_MODULE=fcitx exec $command) >"$work/editor.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --limit 1 --name "^lktv410  " 2>/dev/null | head -1) || true
[ -n "$window" ] || fail "no editor window"
for f in lkt-qs1.txt lkt-food.txt lkt-qs0.txt lkt-qs1.zd lkt-qs0.zd qs32zd.dll qs32.ime; do
  [ -e "$qisong/$f" ] || fail "the first start made no $f: $(ls -l "$qisong")"
done
[ -e "$XDG_DATA_HOME/qisong/drives/c/WINDOWS/SYSTEM32/qs32zd.dll" ] ||
  fail "no qs32zd.dll in the system directory"
zdlookup --slots taioan | grep -q 'lkt-qs1$' || fail "taioan is not in slot 1"
zdlookup --slots --prefix chhu3-pinn1 | grep -q $'厝邊頭尾\tlkt-qs0$' ||
  fail "the phrase pack is not in slot 10: $(zdlookup --slots --prefix chhu3-pinn1 2>&1)"

echo "== typing through fcitx5: taioan, and chhupinnthauboe of the phrase pack"
xdotool windowfocus --sync "$window"
sleep 1
xdotool key ctrl+space
current() { [ "$(controller CurrentInputMethod 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p')" = qisong ]; }
waitfor 5 current || fail "the input method is not on: $(controller CurrentInputMethod 2>&1)"
xdotool key ctrl+End Return
xdotool type --delay 40 taioan
sleep 0.3
xdotool key space Return
xdotool type --delay 40 chhupinnthauboe
sleep 0.3
xdotool key space
sleep 0.3
xdotool key F2
# The last line: 台灣 CR LF 厝邊頭尾, in Big5.
expected=$(printf '\xa5\x78\xc6\x57\r\n\xad\xed\xc3\xe4\xc0\x59\xa7\xc0' | od -An -tx1 | tr -d ' \n')
typed() { [ "$(tail -c 14 "$qisong/lkt-qs1.txt" | od -An -tx1 | tr -d ' \n')" = "$expected" ]; }
waitfor 10 typed || fail "slot 1 ends in: $(tail -c 40 "$qisong/lkt-qs1.txt" | od -c)"
grep -q "Loaded addon qisong" "$work/fcitx5.log" || fail "fcitx5 did not load the packaged module"

echo "== qsinst registers per user"
status=0
qsinst || status=$?
[ "$status" -eq 4 ] || fail "qsinst exit status $status"
[ -s "$XDG_DATA_HOME/fcitx5/addon/qisong.conf" ] || fail "qsinst wrote no descriptions"
status=0
qsreg || status=$?
[ "$status" -eq 4 ] || fail "qsreg exit status $status"

# fcitx5 and the editor end here: fcitx5 holds IBus's bus name for IBus
# clients, so that an ibus-daemon would not start beside it.
for ((i = ${#pids[@]} - 1; i >= 2; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
pids=("${pids[@]:0:2}")
waitfor 10 eval '! owned org.fcitx.Fcitx5' || fail "fcitx5 did not end"

if [ -n "$ibus_engine" ]; then
  echo "== IBus lists 青松 from the system folders"
  ibus-daemon --panel=disable --xim >"$work/ibus.log" 2>&1 &
  pids+=($!)
  engines() { ibus list-engine >"$work/engines" 2>/dev/null; }
  waitfor 20 engines || fail "ibus-daemon did not answer"
  grep -q '^ *qisong - 青松' "$work/engines" || fail "IBus does not list 青松: $(cat "$work/engines")"
else
  echo "(no IBus engine in this tree: IBus not checked)"
fi

# Everything of the user's as it is now, to compare after a reinstall
# (what an upgrade runs) and after the purge.
userfiles() { (cd "$HOME" && find . -type f ! -path './.cache/*' -print0 | sort -z | xargs -0 sha256sum); }
userfiles >"$work/user-before"

for ((i = ${#pids[@]} - 1; i >= 2; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
sleep 0.5

echo "== reinstalling"
apt_get install --reinstall --no-install-recommends "${debs[@]}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install --reinstall"; }
userfiles | cmp -s "$work/user-before" - || fail "the reinstall changed the user's files"

echo "== purging"
apt_get purge "${installed[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purge"; }
installed=()
left=()
while IFS= read -r f; do
  [ -d "$f" ] && ! [ -L "$f" ] && continue
  { [ -e "$f" ] || [ -L "$f" ]; } && left+=("$f")
done <"$lists"
for d in /usr/share/qisong "/usr/lib/$multiarch/qisong" /usr/include/qisong /usr/share/doc/qisong; do
  [ -e "$d" ] && left+=("$d")
done
((${#left[@]} == 0)) || fail "left after the purge: ${left[*]}"
userfiles | cmp -s "$work/user-before" - || fail "the purge changed the user's files"

echo "== figures"
for f in "${debs[@]}"; do
  printf '%-28s %8d bytes, installed %6s KiB\n' "$(basename "$f")" "$(stat -c %s "$f")" \
    "$(dpkg-deb -f "$f" Installed-Size)"
done
echo "package build: ${build_time} s; this whole script: $((SECONDS - start)) s"
echo "PASS"
