// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows side: the input method manager's own call.
#include "platform/windows/win32.h"
#include "registration/imm.h"

HKL ImmInstallIMEA(const char* imeFileName, const char* layoutText) {
  return win32::installIme(imeFileName, layoutText);
}
