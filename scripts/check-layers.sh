#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Fails on an include that runs up the layer graph: each folder may include
# its own headers and those of the folders listed for it here, nothing else.
# The graph is drawn in docs/architecture.md; keep the two together.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [elf]=""
  [platform]="elf"
  [big5]="platform"
  [textio]="platform"
  [layout]="textio"
  [fcitx5ini]=""
  [builder]="platform textio"
  [lookup]="big5 builder layout platform"
  [zdflag]="layout platform"
  [registration]="big5 fcitx5ini layout platform"
  [install]="layout platform registration"
  [tools]="builder layout lookup platform textio zdflag"
  [ime]="big5 fcitx5ini layout lookup platform zdflag"
  [editor]="big5 builder layout platform textio zdflag"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -E 's/.*#include "([a-z0-9_]+)\/.*/\1/' <<<"${hit#*:}")
    [ "$target" = "$folder" ] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file: includes $target/, which $folder/ may not use" >&2
      status=1
    fi
  done < <(git ls-files "$folder" | grep -E '\.(cpp|h|in)$' | xargs -r grep -HE '^\s*#\s*include "[a-z0-9_]+/' || true)
done
# A folder that is not in the graph is a folder nobody placed in it.
for folder in $(git ls-files | grep -E '\.(cpp|h)$' | grep -vE '^(tests|bench)/' | cut -d/ -f1 | sort -u); do
  [[ -v "allowed[$folder]" ]] || { echo "$folder/: not in the layer graph" >&2; status=1; }
done

# Within folders: each front-end apart from its core and from the other.
# forbid FILES BUT INCLUDES WHY: a source whose path matches FILES and not
# BUT (tests and benchmarks aside) may not include a header matching
# INCLUDES. The cores are editor/core/ and ime/'s own files; the front-ends
# editor/qt/, editor/win32/, ime/fcitx5/ and ime/ibus/.
forbid() {
  local files=$1 but=$2 includes=$3 why=$4 hit
  while IFS= read -r hit; do
    echo "${hit%%:*}: ${why}" >&2
    status=1
  done < <(git ls-files | grep -E '\.(cpp|h|in)$' | grep -vE '^(tests|bench)/' | grep -E "$files" |
    grep -vE "$but" | xargs -r grep -HE "^\s*#\s*include\s*[<\"]($includes)" || true)
}
forbid '.' '^(platform/windows|editor/win32)/' '[Ww]indows\.h' \
  'includes <windows.h>, which only platform/windows/ and editor/win32/ may'
forbid '^(editor/core|ime)/' '^$' 'Q[A-Za-z]' 'a core includes Qt'
forbid '^ime/[^/]+$' '^$' 'fcitx[-/]|ibus\.h|glib|gio/|gtk/|ime/fcitx5/|ime/ibus/' \
  'the input-method core includes a framework or a front-end'
forbid '^ime/fcitx5/' '^$' 'ibus\.h|glib|gio/|gtk/|ime/ibus/' 'the fcitx5 front-end includes IBus'
forbid '^ime/ibus/' '^$' 'fcitx[-/]|ime/fcitx5/' 'the IBus front-end includes fcitx5'
forbid '^editor/core/' '^$' 'editor/qt/|editor/win32/' 'the editor core includes a front-end'
forbid '^editor/qt/' '^$' 'editor/win32/|[Ww]indows\.h' 'the Qt front-end includes Win32'
forbid '^editor/win32/' '^$' 'Q[A-Za-z]|editor/qt/' 'the Win32 front-end includes Qt'
[ "$status" -eq 0 ] && echo "layers: every include runs down the graph"
exit "$status"
