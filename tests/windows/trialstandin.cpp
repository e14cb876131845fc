// SPDX-License-Identifier: LGPL-2.1-or-later
// A flag library for Windows that loads and is still bad, one way per build
// (BAD): 1 reading the flag crashes, 2 reading it hangs, 3 loading it ends
// its loader with exit code 0. Exported by ordinal as qs32zd.dll is
// (trialstandin.def).
#include <windows.h>

#include <cstdint>

extern "C" int32_t WINAPI isZDchanged(void) {
  if (BAD == 1) *static_cast<volatile int32_t*>(nullptr) = 1;
  if (BAD == 2) Sleep(INFINITE);
  return 0;
}

extern "C" int32_t WINAPI setZDchanged(int32_t value) { return value; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (BAD == 3 && reason == DLL_PROCESS_ATTACH) ExitProcess(0);
  return TRUE;
}
