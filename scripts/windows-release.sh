#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Windows release, from a clean clone: cross-builds the programs with
# MinGW-w64 (Release, no tests) into build-windows-release/, stages them
# stripped with the sample tables, the phrase pack, the README for Windows
# users and the licence, and makes dist/qisong-VERSION-windows.zip and,
# with NSIS, dist/qisong-VERSION-setup.exe (release/windows/qisong.nsi).
# VERSION is CMake's project version. Installs what it lacks (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QISONG_RELEASE_BUILD_DIR:-$root/build-windows-release}
dist=$root/dist

source scripts/packages.sh
install_missing cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix \
  binutils-mingw-w64-i686 python3 nsis zip

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQISONG_TESTS=OFF -DQISONG_BENCH=OFF >/dev/null
cmake --build "$build"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cached CMAKE_PROJECT_VERSION)
[ -n "$version" ] || { echo "no project version in $build" >&2; exit 1; }
# VERSIONINFO wants four numbers.
version4=$version
while [ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]; do version4=$version4.0; done

stage=$build/stage
release=$stage/qisong
rm -rf "$stage" && mkdir -p "$release/samples" "$release/phrases"
# What CMake installs of the Windows build is what ships: the programs and
# the flag library, stripped of their symbols.
cmake --install "$build" --prefix "$stage/install" --strip >/dev/null
cp "$stage/install/bin/"* "$release/"
rm -rf "$stage/install"

# Text for Windows users: CR LF, and UTF-8 with its signature for Notepad.
windows_text() {  # SOURCE TARGET
  { printf '\xef\xbb\xbf'; sed -e "s/@VERSION@/$version/g" -e 's/\r$//' -e 's/$/\r/' "$1"; } >"$2"
}
windows_text release/windows/README.txt "$release/README.txt"
windows_text COPYING "$release/COPYING.txt"
windows_text examples/phrases/README.md "$release/phrases/README.txt"
cp examples/phrases/taigi-words.txt "$release/phrases/"
cp examples/lkt-qs1.txt examples/lkt-food.txt "$release/samples/"
# Slot 10 includes the pack; the name is relative, like lkt-qs1.txt's
# include, as the editor works in the install directory.
{ cat examples/phrases/lkt-qs0-head.txt; printf '#include <phrases\\taigi-words.txt>\r\n'; } \
  >"$release/samples/lkt-qs0.txt"

# The installer's lists, from what was staged.
{
  echo "; What the installer puts in and the uninstaller takes out, from the stage."
  echo '!macro QISONG_INSTALL_FILES'
  (cd "$release" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    folder=$(dirname "$file")
    [ "$folder" = . ] && folder="" || folder="\\${folder//\//\\}"
    echo "  SetOutPath \"\$INSTDIR$folder\""
    echo "  File \"\${STAGE}/$file\""
  done
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'
  echo '!macro QISONG_INSTALL_TABLES'
  for table in "$release"/samples/*.txt; do echo "  File \"\${STAGE}/samples/$(basename "$table")\""; done
  echo '!macroend'
  echo '!macro QISONG_UNINSTALL_FILES'
  (cd "$release" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    echo "  Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  (cd "$release" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r folder; do
    echo "  RMDir \"\$INSTDIR\\${folder//\//\\}\""
  done
  echo '!macroend'
} >"$stage/files.nsh"

# The same bytes from the same commit: every file dated by it.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$release" -exec touch -h -d "@$stamp" {} +

mkdir -p "$dist"
zipfile=$dist/qisong-$version-windows.zip
setup=$dist/qisong-$version-setup.exe
rm -f "$zipfile" "$setup"
(cd "$stage" && find qisong | LC_ALL=C sort | zip -q -X -9 "$zipfile" -@)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" \
  -DPRODUCT="$(cached QISONG_PRODUCT_NAME)" -DLICENCE="$(cached QISONG_LICENCE)" \
  -DSTAGE="$release" -DFILES="$stage/files.nsh" -DOUTFILE="$setup" release/windows/qisong.nsi
ls -l "$zipfile" "$setup"
