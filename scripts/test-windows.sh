#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Windows programs: installs MinGW-w64 and Wine when missing (Debian 12),
# cross-builds qs32zd.dll, qsinst.exe, qsreg.exe, lktv410.exe, zdbuild.exe,
# zddump.exe and zdlookup.exe into build-windows/, builds the Linux zdbuild,
# zddump, zdlookup and Big5 table beside them for the comparisons, makes the
# release (scripts/windows-release.sh: dist/), and runs the tests under
# Wine with CTest, in a Wine prefix of their own (build-windows/wine); the
# editor's end-to-end test runs under Xvfb with xdotool. Extra arguments go
# to the Windows build's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
started=$SECONDS

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
packages=(g++ cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix wine wine32:i386
  libicu-dev python3 locales fonts-arphic-uming fonts-dejavu-core xvfb xdotool x11-apps netpbm unzip)
source scripts/packages.sh
install_missing "${packages[@]}"
# Wine takes the code page and the Chinese fonts of the locale: the editor
# runs as on a Taiwanese Windows (code page 950), and the Big5 names are
# tried on an American one (code page 1252) too.
for wanted in zh_TW en_US; do
  if ! locale -a 2>/dev/null | grep -qix "$wanted.utf8"; then
    grep -qx "$wanted.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null ||
      echo "$wanted.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
done
installed=$SECONDS

cmake -S . -B "$build/linux-tools" -G Ninja -DQISONG_TESTS=OFF -DQISONG_BENCH=OFF >/dev/null
cmake --build "$build/linux-tools" --target zdbuild zddump zdlookup big5pairs
"$build/linux-tools/big5/big5pairs" >"$build/linux-tools/tools/big5pairs.txt"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQISONG_LINUX_TOOLS="$build/linux-tools/tools" \
  -DQISONG_RELEASE_DIR="$root/dist" "$@" >/dev/null
cmake --build "$build"
scripts/windows-release.sh
built=$SECONDS

# A 32-bit prefix of our own, made fresh, headless, without the Mono and
# Gecko installers and without menu entries in the user's desktop.
export WINEPREFIX=$build/wine WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
xvfb=""
stop_wine() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap stop_wine EXIT
# A display of the run's own, there before Wine's desktop process starts
# with the prefix's services: a desktop started without one would give the
# editor's windows nowhere to show.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$build/display" 2>"$build/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$build/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$build/display")"
fi
# The server and the prefix's services start here, with their standard
# streams in a log: started by a test instead, they would inherit CTest's
# pipe and keep the run from ending. The services of wineboot end with its
# server; one program run under the persistent server starts them again.
LANG=zh_TW.UTF-8 wineboot -i </dev/null >"$build/wineboot.log" 2>&1
wineserver -w
# The Ming faces of a Taiwanese Windows stand for AR PL UMing (menus and
# dialogs ask for them; without them Wine draws ASCII there as boxes).
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for face in PMingLiU MingLiU '新細明體' '細明體'; do
    printf '"%s"="AR PL UMing TW"\r\n' "$face"
  done
  # A program that crashes on purpose (the trial load's damaged libraries)
  # ends without Wine's crash dialog, which would take the display's focus
  # from the editor under test.
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$build/fonts.reg"
wine regedit /S "$(winepath -w "$build/fonts.reg" 2>/dev/null || echo "$build/fonts.reg")" \
  </dev/null >>"$build/wineboot.log" 2>&1
wineserver -w
wineserver -p 600 </dev/null >>"$build/wineboot.log" 2>&1
wine cmd /c exit </dev/null >>"$build/wineboot.log" 2>&1
booted=$SECONDS

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" </dev/null
echo "times: install $((installed - started)) s, build $((built - installed)) s," \
  "Wine prefix $((booted - built)) s, tests $((SECONDS - booted)) s"
