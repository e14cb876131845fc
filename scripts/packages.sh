# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced, not run: install_missing PACKAGE... installs with apt-get (through
# sudo when not root) those of the Debian packages that are not installed.
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Another apt (an unattended upgrade, say) may hold its locks: wait for
  # it, for up to ten minutes, instead of failing at once.
  local wait=(-o DPkg::Lock::Timeout=600) tries=0 log
  log="$(mktemp)"
  until $sudo apt-get "${wait[@]}" update -qq 2>"$log"; do
    if ! grep -q 'Could not get lock' "$log" || ((++tries >= 120)); then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    ((tries > 1)) || echo "Waiting for another package manager to finish..."
    sleep 5
  done
  rm -f "$log"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq "${missing[@]}"
}
