// SPDX-License-Identifier: LGPL-2.1-or-later
// The user's own data folder, for what a program keeps between runs.
#pragma once

#include <string>

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string userDataFolder();
// Makes path and every missing folder above it (new ones with mode, 0700
// unless said: private data). Returns whether path is a folder now.
bool makeUserFolders(const std::string& path, unsigned mode = 0700);
