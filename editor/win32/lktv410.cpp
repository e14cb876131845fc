// SPDX-License-Identifier: LGPL-2.1-or-later
// lktv410.exe: the table editor on Windows. The builder exists before any
// window (a static object of the builder library); then the application
// window, the five windows in their order, and the message loop until the
// main window has closed.
#include <windows.h>

#include "editor/win32/application.h"
#include "editor/win32/forms.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  Forms& f = forms();
  f.application = createApplicationWindow();
  createForms();
  setApplicationMainWindow(f.Form1->hwnd);

  ShowWindow(f.Form1->hwnd, show);
  UpdateWindow(f.Form1->hwnd);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (f.Form1->hwnd && TranslateAcceleratorW(f.Form1->hwnd, f.Form1->accelerators, &message))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
