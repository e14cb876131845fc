// SPDX-License-Identifier: LGPL-2.1-or-later
// Draws the forms' descriptions (editor/core/formdesc.h) with the system's
// own controls, and maps their notifications back to commands.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "editor/core/formdesc.h"

// The controls of a drawn form by their descriptions' names; the slot
// buttons as "SpeedButton1" to "SpeedButton30", the manual's pages'
// texts as "Memo1" to "Memo6".
using DrawnControls = std::map<std::string, HWND>;
std::string numberedName(const char* base, int n);

// What a button or a menu item sends: a dialog's Default button IDOK, its
// Cancel button IDCANCEL (also Esc), slot button n kSlotButtonId + n, any
// other its command's id.
constexpr int kSlotButtonId = 1000;
constexpr int commandId(Command command) { return 3000 + static_cast<int>(command); }
// The command of a form's control or menu item that sent id; None when none.
Command commandOfId(const Form& form, int id);

DrawnControls drawControls(HWND window, const Form& form);
// Places the docked controls in the window's client area: top ones from
// the top down, bottom ones from the bottom up, the filling one between.
void layOutDocked(HWND window, const Form& form, const DrawnControls& drawn);

// Manual pages and messages break lines with "\n" or "\r\n"; the edit
// control with CR LF.
std::wstring withCrLfWide(const std::string& utf8);

// The form's menu bar, and in keys an accelerator table of every key its
// items name.
HMENU drawMenus(const Form& form, HACCEL* keys);
