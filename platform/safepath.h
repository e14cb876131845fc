// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether a file is safe from other users: what a registration names is
// loaded later by the user's input-method daemon, so nobody but the user
// (or root) may have put it there or be able to change it.
#pragma once

#include <string>

// True when the file at path (a host path), and the file a link there
// names, is a regular file owned by the user or root that neither its group
// nor others may write, when every link on the way (to the file or to a
// folder above it) is the user's own or root's in such a folder, and when
// every folder from the file up to "/" is the user's or root's and
// writable by nobody else, unless its sticky bit keeps others from
// replacing what is not theirs (as /tmp's does).
bool isSafeFromOtherUsers(const std::string& path);

struct stat;
// Whether the user or root owns what st describes: nobody else could have
// made it or could replace it.
bool ownedByUserOrRoot(const struct stat& st);
