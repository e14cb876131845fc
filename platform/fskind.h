// SPDX-License-Identifier: LGPL-2.1-or-later
// What kind of file system an open file lives on.
#pragma once

#include "platform/files.h"

// True when the file lives on a file system whose files the kernel makes up
// as they are read (procfs, sysfs, debugfs, tracefs, cgroup and the like).
// Such a file passes for a regular one, yet a read of it may block for ever
// or never end, so data files are not read from there. False for a bad
// handle and on hosts that have no such file systems.
bool isOnPseudoFileSystem(HFILE file);
