// SPDX-License-Identifier: LGPL-2.1-or-later
// What the engine offers other addons through fcitx5's addon calls.
#pragma once

#include <fcitx/addoninstance.h>

// Waits until the dictionaries being read are in, for at most milliseconds,
// and says whether they came in: the daemon's keys never wait that long
// (the loading thread swaps them in between keys), but a test or benchmark
// that has just built a dictionary must not race that thread.
FCITX_ADDON_DECLARE_FUNCTION(QisongEngine, settle, bool(int milliseconds));
