// SPDX-License-Identifier: LGPL-2.1-or-later
// Saving the settings where and as fcitx5's configuration tool saves them
// (settingsfile.h reads them), for a configuration tool of our own: the IBus
// setup window.
#pragma once

#include <string>

#include "ime/imesettings.h"

// The file's text: each setting as "Name=Value" under a comment with its
// label, values quoted (with \" \\ \n escapes) when they hold a space, a
// quote or a backslash, as fcitx5 writes them.
std::string settingsText(const ImeSettings& settings);

// Writes the settings to path (a host path) whole, making the folders above
// it: a reader sees the old file or the new one, never half. Anything at
// path but a regular file (or a link of the user's own to one) is left
// alone. Returns "" when the file is in place, else why not.
std::string saveSettings(const std::string& path, const ImeSettings& settings);
