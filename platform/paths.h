// SPDX-License-Identifier: LGPL-2.1-or-later
// Windows-shaped paths on a Linux host.
//
// Every path the system builds looks like a Windows path ("C:\qisong\lkt-qs1.txt").
// Only this layer turns such a path into a host path; names shown to the user
// stay Windows-shaped.
#pragma once

#include <string>

// Maps a Windows-shaped path to a host path:
//   "X:\a\b"   -> "$QISONG_DRIVES/x/a/b"   (drive folder in lower case)
//   "\a\b"     -> the same on the current drive: the drive folder the
//                 current directory lies in, else the system directory's
//   "\\srv\x"  -> ""                       (a network path names no file here)
//   "/a/b"     -> "/a/b"                   (already a host path, unchanged)
//   "a\b"      -> "a/b"                    (relative to the current directory)
// On a drive, "." is dropped and ".." goes back one folder but never above
// the drive's root, as on Windows.
// QISONG_DRIVES defaults to $XDG_DATA_HOME/qisong/drives, and that to
// ~/.local/share/qisong/drives. Never fails; a null path gives "", and so
// does a drive path when QISONG_DRIVES is unset and there is no home.
std::string hostPath(const char* path);

// The user's home folder: $HOME when it is an absolute path, else the home
// the password database gives the effective user; "" when neither does, so
// that nothing is ever put under "/" in its place.
std::string homeFolder();
// An XDG folder: $variable when it is an absolute path, else fallback
// below homeFolder() (".local/share" for XDG_DATA_HOME); "" without a home.
std::string userFolder(const char* variable, const char* fallback);

// Copies the Windows system directory ($QISONG_SYSTEM_DIR, else
// "C:\WINDOWS\SYSTEM32") into buffer with its terminating NUL.
// Returns its length without the NUL; when buffer is null or size is too
// small, nothing is copied and the size needed including the NUL is returned.
unsigned GetSystemDirectoryA(char* buffer, unsigned size);

// The longest path a Windows path buffer holds, with its NUL.
constexpr unsigned kMaxPath = 260;

// The system directory as every part of the system reads it: what
// GetSystemDirectoryA gives when it fits in kMaxPath bytes and is a drive
// path ("X:\..."), else "" (no Windows system directory is longer; the
// editor reads it into kMaxPath bytes and must agree with the tools on the
// drive; a host path there would have its files written beside it, as
// "folder\qs32.ime").
std::string systemDirectory();
// The system drive letter: the first character of what GetSystemDirectoryA
// gives, as the editor reads it, in the case the system gives it; 'C' when
// that does not fit kMaxPath bytes.
char systemDriveLetter();
