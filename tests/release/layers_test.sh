#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The layer check against planted includes, in a small tree of its own:
# each include that breaks a rule, between folders or within one, fails it
# and is named; what the rules allow passes.
#   layers_test.sh CHECK_LAYERS_SCRIPT
set -euo pipefail
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir -p scripts platform/windows builder editor/core editor/qt editor/win32 ime/fcitx5 ime/ibus zdflag
cp "$check" scripts/check-layers.sh
# What every rule allows.
printf '#include <windows.h>\n' >platform/windows/calls.cpp
printf '#include <windows.h>\n#include "editor/core/editorcore.h"\n' >editor/win32/forms.cpp
printf '#include <QWidget>\n#include "editor/core/editorcore.h"\n' >editor/qt/memo.cpp
printf '#include <queue>\n#include "platform/files.h"\n' >editor/core/editorcore.cpp
printf '#include <queue>\n#include "fcitx5ini/fcitx5ini.h"\n' >ime/composer.cpp
printf '#include <fcitx/instance.h>\n#include "ime/composer.h"\n' >ime/fcitx5/qisongengine.cpp
printf '#include <ibus.h>\n#include "ime/composer.h"\n' >ime/ibus/ibusengine.cpp
printf '#include "platform/files.h"\n' >builder/sort.cpp
printf '#include <cstdint>\n' >zdflag/qs32zd-windows.cpp
touch platform/files.h
git add -A
status=0
scripts/check-layers.sh >/dev/null 2>&1 || { echo "FAIL: the allowed tree fails"; status=1; }

while IFS='|' read -r file include; do
  [ -n "$file" ] || continue
  cp "$file" "$file.kept"
  printf '%s\n' "$include" >>"$file"
  if out=$(scripts/check-layers.sh 2>&1); then
    echo "FAIL: $file with $include passes"
    status=1
  elif ! grep -q "^$file: " <<<"$out"; then
    echo "FAIL: $file with $include is not named: $out"
    status=1
  fi
  mv "$file.kept" "$file"
done <<'PLANTS'
builder/sort.cpp|#include "editor/core/editorcore.h"
editor/core/editorcore.cpp|#include <QString>
editor/core/editorcore.cpp|#include <windows.h>
editor/core/editorcore.cpp|#include "editor/qt/memo.h"
editor/core/editorcore.cpp|#include "editor/win32/forms.h"
editor/qt/memo.cpp|#include "editor/win32/forms.h"
editor/qt/memo.cpp|#include <windows.h>
editor/win32/forms.cpp|#include <QWidget>
editor/win32/forms.cpp|#include "editor/qt/memo.h"
ime/composer.cpp|#include <fcitx-utils/log.h>
ime/composer.cpp|#include <ibus.h>
ime/composer.cpp|#include <QObject>
ime/composer.cpp|#include "ime/fcitx5/qisongengine.h"
ime/fcitx5/qisongengine.cpp|#include "ime/ibus/ibusengine.h"
ime/fcitx5/qisongengine.cpp|#include <glib.h>
ime/ibus/ibusengine.cpp|#include "ime/fcitx5/qisongengine.h"
ime/ibus/ibusengine.cpp|#include <fcitx/instance.h>
zdflag/qs32zd-windows.cpp|#include <windows.h>
PLANTS
[ "$status" -eq 0 ] && echo "PASS: every planted include fails the layer check, and is named"
exit "$status"
