// SPDX-License-Identifier: LGPL-2.1-or-later
// The application window, as the original's runtime has one: it is never
// seen itself (no size, in the middle of the screen), but it carries the
// application's title and icon on the taskbar button, and it owns the main
// window, which therefore has no button of its own. Activating it (a click
// on the button) activates the window the user last worked in; closing it
// closes the main window; minimizing either hides both.
#include "editor/win32/application.h"

#include "editor/core/texts.h"
#include "editor/win32/big5w.h"
#include "editor/win32/looks.h"

namespace {

HWND mainWindow = nullptr;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && mainWindow && IsWindowVisible(mainWindow)) {
        const HWND last = GetLastActivePopup(mainWindow);
        SetActiveWindow(last && IsWindowEnabled(last) ? last : mainWindow);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (mainWindow) PostMessageW(mainWindow, WM_CLOSE, 0, 0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND createApplicationWindow() {
  registerFormClass(L"TApplication", procedure);
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
  HWND window =
      CreateWindowExW(0, L"TApplication", wideOfUtf8(kApplicationTitle).c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                      0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

void setApplicationMainWindow(HWND window) { mainWindow = window; }
