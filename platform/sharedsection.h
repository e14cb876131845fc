// SPDX-License-Identifier: LGPL-2.1-or-later
// A data section shared by every process of the user that maps it, as the
// Windows loader gives a library's section marked shared.
//
// The section is a file of the user's own: in $XDG_RUNTIME_DIR; without
// one in a directory qisong-UID in $TMPDIR or /tmp, made with mode 0700 and
// used only while the user owns it with that mode; else in a directory
// qisong (mode 0700) in $XDG_CACHE_HOME or ~/.cache. It is created with mode
// 0600, never followed through a symbolic link, and refused when another
// user owns it. Every process that maps it holds a shared lock on it that
// the kernel drops when the process ends, however it ends; the first
// process to map it while no other holds it starts it from zeros and
// reserves its page on the disk, so no store into it can fail later (a
// full file system gives a private section instead). A loader waits at most
// two seconds for another that is starting the section; past that its
// section is private.
#pragma once

#include <cstddef>

struct SharedSection {
  void* data = nullptr;  // size bytes; shared, or private to the process
  bool shared = false;   // false: the section could not be shared
  int handle = -1;
};

// Maps the section called name (a plain file name) of size bytes (at most a
// page). Never fails: when the shared file cannot be had, the section is
// private to this process, zeroed.
SharedSection mapSharedSection(const char* name, size_t size);

// Unmaps it and gives up this process's hold on it.
void unmapSharedSection(SharedSection& section);

// The host path of the file behind the section called name ("" when there
// is no usable directory): for tests and diagnostics.
const char* sharedSectionPath(const char* name, char* buffer, size_t size);
