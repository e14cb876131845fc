// SPDX-License-Identifier: LGPL-2.1-or-later
// The dictionary-changed flag, read and lowered in the flag's own shared
// page rather than through qs32zd.dll: the input method lives inside the
// user's input-method daemon, which no library of the system directory may
// crash or hang, and no check can judge a library's code. The page is the
// one the library maps (zdflag/flagsection.h), so the editor, the library
// and the input method share one flag.
#pragma once

#include <cstdint>

#include "platform/sharedsection.h"

class ChangeFlag {
 public:
  // Maps the flag at once (see bind).
  ChangeFlag();
  ~ChangeFlag();
  ChangeFlag(const ChangeFlag&) = delete;
  ChangeFlag& operator=(const ChangeFlag&) = delete;

  // Maps the flag's shared page. A page that cannot be shared (no usable
  // folder for it, a full file system, another process stuck starting it)
  // leaves the flag unbound, to be tried again later. Does nothing when
  // bound already. Returns whether the flag is bound.
  bool bind();
  bool bound() const { return section_.shared; }

  // Reads the flag; when it is raised, lowers it before answering true, so
  // that a build landing while the caller reloads raises it again. False
  // when unbound.
  bool takeRaised();

 private:
  SharedSection section_;
};
