// SPDX-License-Identifier: LGPL-2.1-or-later
// What the Win32 windows share: fonts, the modal dialogs, control helpers.
#pragma once

#include <windows.h>
// The common controls after the declarations they build on.
#include <commctrl.h>

#include <string>

// A font by pixel height. The windows ask for "細明體" and "MS Sans Serif";
// both stand for the installed Ming face that holds Big5's characters and
// ASCII (PMingLiU, MingLiU, AR PL UMing TW), so that every caption draws.
HFONT fontNamed(const wchar_t* face, int pixels);
// A font by pixel height for captions of ASCII alone (the slot digits,
// "OK"), which the Ming face draws thin and faint: a face that draws ASCII
// clearly where the system has one (Tahoma, Microsoft Sans Serif, MS Sans
// Serif, Arial; DejaVu Sans, which Wine finds on Linux), else the Ming
// face. Made once per height.
HFONT asciiFont(int pixels);

// A child control at a place in pixels, with a font.
HWND control(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
             int left, int top, int width, int height, HFONT font, DWORD exStyle = 0);

// The program's icon.
HICON programIcon();

// Registers the window class of a form: its procedure, the program's icon,
// the arrow and the face colour. A second registration of a name is refused
// by the system and changes nothing.
void registerFormClass(const wchar_t* name, WNDPROC procedure);

// A modal dialog of a fixed client size, centred on the screen, with a
// fixed dialog border and a close box. Enter presses the focused push
// button (else the default one), Esc is IDCANCEL; the close box ends the
// showing with 0 and no command.
class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  INT_PTR ShowModal(HWND owner);
  HWND hwnd() const { return hwnd_; }

 protected:
  ModalDialog(const wchar_t* caption, int width, int height)
      : caption_(caption), width_(width), height_(height) {}
  // Creates the controls; returns the control to focus.
  virtual HWND FormCreate() = 0;
  // A button's command; true ends the showing with id as its result.
  virtual bool Command(int id) = 0;
  virtual HBRUSH ControlColour(HWND, HDC) { return nullptr; }

 private:
  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  std::wstring caption_;
  int width_, height_;
  HWND hwnd_ = nullptr;
};
