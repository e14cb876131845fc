// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/changeflag.h"

#include "zdflag/flagsection.h"

// Keeps section_ only when the mapping is really shared, so bound() alone decides whether the flag
// may be read, lowered or, at destruction, unmapped; a failed bind leaves section_ as it was.
ChangeFlag::ChangeFlag() { bind(); }

ChangeFlag::~ChangeFlag() {
  if (bound()) unmapSharedSection(section_);
}

bool ChangeFlag::bind() {
  if (bound()) return true;
  SharedSection section = mapFlagSection();
  if (!section.shared) {
    // A private page would hear of no build.
    unmapSharedSection(section);
    return false;
  }
  section_ = section;
  return true;
}

bool ChangeFlag::takeRaised() {
  if (!bound() || readFlag(section_) == 0) return false;
  storeFlag(section_, 0);
  return true;
}
