// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a data file whole through the platform's file calls.
#pragma once

#include <cstddef>
#include <string>

// Reads at most maxBytes of the file at the Windows-shaped path into bytes.
// Returns 0, or the errno value of the failure: ENOENT (or ENOTDIR) when
// there is no such file, another value when something is there that cannot
// be read (a directory, a FIFO, no permission, a read error; EFBIG for a
// file larger than maxBytes).
int readFileBytes(const char* path, size_t maxBytes, std::string* bytes);
