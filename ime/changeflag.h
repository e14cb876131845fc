// The dictionary-changed flag of qs32zd.dll, bound at run time as the
// editor binds it: the input method works without the library, and reads
// the flag when it is there.
#pragma once

#include <cstdint>

#include "platform/library.h"
#include "zdflag/qs32zd.h"

class ChangeFlag {
 public:
  // Binds the library at once (see bind).
  ChangeFlag();
  ~ChangeFlag();
  ChangeFlag(const ChangeFlag&) = delete;
  ChangeFlag& operator=(const ChangeFlag&) = delete;

  // Loads <system directory>\qs32zd.dll, else the bare name by the library
  // search, and binds ordinal 1 (_isZDchanged@0) and ordinal 2
  // (_setZDchanged@4). A library without both ordinals is released again.
  // Does nothing when bound already. Returns whether the flag is bound.
  bool bind();
  bool bound() const { return read_ && write_; }

  // Reads the flag; when it is raised, lowers it before answering true, so
  // that a build landing while the caller reloads raises it again. False
  // when unbound.
  bool takeRaised();

 private:
  using Read = IsZDchangedProc;
  using Write = SetZDchangedProc;
  HMODULE library_ = nullptr;
  Read read_ = nullptr;
  Write write_ = nullptr;
};
