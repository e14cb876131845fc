// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/fskind.h"

// Windows has no file systems whose files the kernel makes up as they are
// read; devices and pipes are refused when they are opened.
bool isOnPseudoFileSystem(HFILE) { return false; }
