// SPDX-License-Identifier: LGPL-2.1-or-later
// The core's log lines (imelog.h) in GLib's log, under the programs' domain
// G_LOG_DOMAIN ("qisong"), as their own warnings are.
#pragma once

#include <glib.h>

#include <string_view>

inline void logToGLib(std::string_view line) {
  g_log(G_LOG_DOMAIN, G_LOG_LEVEL_WARNING, "%.*s", static_cast<int>(line.size()), line.data());
}
