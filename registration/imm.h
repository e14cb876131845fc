// SPDX-License-Identifier: LGPL-2.1-or-later
// The input method manager's registration, as IMM32's ImmInstallIMEA does.
//
// The registry is a small text file in the system directory,
// "IMEREG.TXT": one line per input method with its keyboard-layout handle,
// its file name and its layout text. It is written through a temporary file
// and a rename, so a crash never leaves it half written, and each
// registration reads, changes and writes it under a lock (a file
// "IMEREG.TXT.lock" beside it), so registrations at the same time all
// survive with distinct handles. It is read with LF or CR LF line ends, a
// byte order mark, blank lines and hex digits of either case. A registry that
// is no regular file (a symbolic link, a FIFO, a directory), cannot be read,
// or holds a line that cannot be understood is left exactly as it is and the
// registration fails: rewriting it would lose the registrations in it.
// A lock file that is not the user's own fails the registration at once;
// the user's own is waited for at most 3 seconds.
//
// On Linux the file is then registered with the user's fcitx5
// (registration/fcitx5register.h). Since the user's input-method daemon
// loads it, only a module that no other user could have planted or could
// replace is registered (platform/safepath.h), and only while the link
// fcitx5 loads beside it is not another user's.
#pragma once

#include <cstdint>

using HKL = uint32_t;

// Registers the input method file imeFileName, which must lie in the system
// directory (a bare name is looked for there), under layoutText (bytes, e.g.
// Big5). Returns its keyboard-layout handle 0xE0nn0404, nn counting from 01,
// the same handle again (with the layout text updated) when that file is
// registered already; 0 when the file is not in the system directory, is no
// input method or is not safe from other users (see above), its
// name holds a TAB, CR or LF, the layout text is longer than kMaxLayoutBytes,
// the registry cannot be read, understood or written (see above), all 255
// handles are taken, or (on Linux) fcitx5's descriptions or, where IBus is
// installed and its engine program found, IBus's component could not be
// written. The Linux side lives in the registration library, which the
// programs that call this link.
HKL ImmInstallIMEA(const char* imeFileName, const char* layoutText);

// The longest layout text in bytes; Windows's own layout texts are far
// shorter.
constexpr unsigned kMaxLayoutBytes = 255;

// The registry file's name inside the system directory.
constexpr const char kImeRegistryName[] = "IMEREG.TXT";
