#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs what is missing (Debian 12), then configures and builds into
# build/ (or $QISONG_BUILD_DIR). Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6svg6 libicu-dev fonts-arphic-uming fonts-dejavu-core xvfb xdotool
  fcitx5 fcitx5-modules fcitx5-chewing fcitx5-frontend-qt6 fcitx5-frontend-gtk3 dbus x11-apps netpbm xterm
  libfcitx5core-dev fcitx5-modules-dev libfcitx5utils-dev libfcitx5config-dev
  libibus-1.0-dev ibus ibus-gtk3 libgtk-3-dev gsettings-desktop-schemas dconf-service
  gettext clang-format git appstream desktop-file-utils python3)
source scripts/packages.sh
install_missing "${packages[@]}"

build="${QISONG_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
