// SPDX-License-Identifier: LGPL-2.1-or-later
// The application window, which carries the application's title where
// Windows shows it: the taskbar button.
#pragma once

#include <windows.h>

// Creates and shows the application window; null when it cannot be made.
HWND createApplicationWindow();
// The main window, which the application window hands activation and
// closing to.
void setApplicationMainWindow(HWND window);
