#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The AppStream files and the desktop entry pass their validators, as
# software centres and lintian read them.
#   metadata_test.sh APPSTREAMCLI DESKTOP_FILE_VALIDATE DESKTOP_FILE METAINFO...
set -euo pipefail
appstreamcli=$1 validate_desktop=$2 desktop=$3
shift 3
status=0
"$appstreamcli" validate --no-net --strict "$@" || status=1
"$validate_desktop" "$desktop" || status=1
exit "$status"
