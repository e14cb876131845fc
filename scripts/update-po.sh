#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Gathers the input method's texts into po/qisong.pot and merges them into
# each catalogue of po/LINGUAS; then translate what msgmerge marks new or
# fuzzy. With --check nothing is written: fails when a catalogue lacks a
# translation of some text of the sources (a test runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
languages() { grep -v '^#' po/LINGUAS | grep .; }
gather() {
  find ime -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
    xargs xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=i18nMark \
      --keyword=translated --package-name=qisong --msgid-bugs-address=maintainers@qisong.invalid \
      --sort-by-file --add-location=file --no-wrap -o - |
    sed '1,4c\
# The texts of the 青松 input method, gathered by scripts/update-po.sh.\
# SPDX-License-Identifier: LGPL-2.1-or-later'
}
if [ "${1:-}" = --check ]; then
  pot=$(mktemp)
  trap 'rm -f "$pot"' EXIT
  gather >"$pot"
  for language in $(languages); do
    msgcmp "po/$language.po" "$pot"
  done
  exit 0
fi
gather >po/qisong.pot
for language in $(languages); do
  msgmerge --quiet --update --backup=none --add-location=file --no-wrap "po/$language.po" po/qisong.pot
done
