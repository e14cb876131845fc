#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The libFuzzer targets: installs clang and its runtime when missing (Debian
# 12), builds them into build-fuzz/ (everything they link with
# AddressSanitizer and UndefinedBehaviorSanitizer), and runs each for the
# given number of seconds (default 6), starting from the sample phrase
# tables and dictionaries built from them. Exits non-zero when a target
# finds a fault (a crash, undefined behaviour, a leak, an allocation over
# 256 MiB) or leaves anything in its temporary folder; its input is kept
# in build-fuzz/findings/
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
build=${QISONG_FUZZ_BUILD_DIR:-build-fuzz}
targets=(linestep_fuzz lookup_fuzz zdbuild_fuzz zddump_fuzz fcitx5ini_fuzz)

packages=(clang libclang-rt-14-dev cmake ninja-build pkg-config libgtest-dev libicu-dev)
source scripts/packages.sh
install_missing "${packages[@]}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQISONG_FUZZ=ON -DQISONG_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]}" zdbuild

# Seeds: the phrase tables as text, and dictionaries built from them.
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
rm -rf "$build/findings"
mkdir -p "$seeds/text" "$seeds/zd" "$seeds/ini" "$build/findings"
cp examples/*.txt "$seeds/text/"
cp ime/fcitx5/qisong-addon.conf.in ime/fcitx5/qisong-im.conf.in "$seeds/ini/"
for order in qs py ib; do
  "$build/tools/zdbuild" --order=$order --output="$seeds/zd/$order.zd" \
    examples/*.txt >/dev/null
done

for target in "${targets[@]}"; do
  case $target in
    lookup_fuzz | zddump_fuzz) corpus=zd ;;
    fcitx5ini_fuzz) corpus=ini ;;
    *) corpus=text ;;
  esac
  work="$seeds/run-$target"
  mkdir -p "$work"
  cp "$seeds/$corpus"/* "$work/"
  echo "== $target, ${seconds} s"
  log="$seeds/$target.log"
  temporary="$seeds/tmp-$target"
  mkdir -p "$temporary"
  if ! TMPDIR="$temporary" "$build/tests/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=256 \
    -artifact_prefix="$build/findings/$target-" "$work" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$target found a fault; its input is in $build/findings/"
    exit 1
  fi
  if [ -n "$(ls -A "$temporary")" ]; then
    echo "$target left in its temporary folder: $(ls -A "$temporary" | head -n 5 | tr '\n' ' ')"
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
done
