// SPDX-License-Identifier: LGPL-2.1-or-later
// The unsaved-changes dialog, the message window, the About box and the
// manual window.

#include "editor/core/manualtext.h"
#include "editor/core/texts.h"
#include "editor/win32/big5w.h"
#include "editor/win32/formdraw.h"
#include "editor/win32/forms.h"

// Turns four form descriptions into windows: three modal dialogs and the manual window. A dialog's
// constructor hands caption and size to ModalDialog; its FormCreate draws the controls, keeps the
// handles it needs and makes IDOK the default, and its Command answers the ids the buttons send.
// The manual window is built on the first Show and afterwards only hidden and shown again, so the
// page and the edits last until the main window closes.
TmmDirtyWarning1::TmmDirtyWarning1()
    : ModalDialog(wideOfUtf8(kDirtyForm.caption).c_str(), kDirtyForm.place.width,
                  kDirtyForm.place.height) {}

HWND TmmDirtyWarning1::FormCreate() {
  const DrawnControls drawn = drawControls(hwnd(), kDirtyForm);
  OKBtn = drawn.at("OKBtn");
  SendMessageW(hwnd(), DM_SETDEFID, IDOK, 0);
  return OKBtn;
}

bool TmmDirtyWarning1::Command(int id) {
  // The enum needs its :: because the member function Command hides it. The id goes through
  // commandOfId because a button with the Default or Cancel role sends IDOK or IDCANCEL, not its
  // command's own id.
  switch (commandOfId(kDirtyForm, id)) {
    case ::Command::Yes: OKBtnClick(); return true;
    case ::Command::No: bn4voraiClick(); return true;
    case ::Command::Cancel: CancelBtnClick(); return true;  // the button, or Esc
    default: return false;
  }
}

Tokmes1::Tokmes1()
    : ModalDialog(wideOfUtf8(kMessageForm.caption).c_str(), kMessageForm.place.width,
                  kMessageForm.place.height) {}

HWND Tokmes1::FormCreate() {
  const DrawnControls drawn = drawControls(hwnd(), kMessageForm);
  Memo1 = drawn.at("Memo1");
  OKBtn = drawn.at("OKBtn");
  // text_ is read only here, so setMessage has to come before the controls are drawn.
  SetWindowTextW(Memo1, withCrLfWide(text_).c_str());
  SendMessageW(hwnd(), DM_SETDEFID, IDOK, 0);
  return OKBtn;
}

bool Tokmes1::Command(int id) { return id == IDOK || id == IDCANCEL; }

// The text background and the returned brush need the same colour, or the lines of text would
// stand out as stripes. The brush belongs to the system and must not be deleted.
HBRUSH Tokmes1::ControlColour(HWND control, HDC dc) {
  if (control != Memo1) return nullptr;
  // The message reads on the colour of the scroll bars.
  SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_SCROLLBAR);
}

void ShowOkmes(const std::string& text) {
  Tokmes1* window = forms().okmes1;
  // createForms makes this window last; a message sent before then is dropped.
  if (!window) return;
  window->setMessage(text);
  window->ShowModal(forms().Form1 ? forms().Form1->hwnd : nullptr);
}

Taboutbox1::Taboutbox1()
    : ModalDialog(wideOfUtf8(kAboutForm.caption).c_str(), kAboutForm.place.width,
                  kAboutForm.place.height) {}

HWND Taboutbox1::FormCreate() {
  const DrawnControls drawn = drawControls(hwnd(), kAboutForm);
  const auto lines =
      contactLines(forms().Form1 ? forms().Form1->systemDrive() : 'C',
                   [](std::string_view big5) { return utf8OfWide(wideOfBig5(big5)); });
  for (const Control& control : kAboutForm.controls) {
    if (control.kind != Kind::ContactLine) continue;
    // item indexes both Label and lines, so the form description must keep it between 0 and 3.
    Label[control.item] = drawn.at(control.name);
    SetWindowTextW(Label[control.item], wideOfUtf8(lines[control.item]).c_str());
  }
  OKButton = drawn.at("OKButton");
  SendMessageW(hwnd(), DM_SETDEFID, IDOK, 0);
  return OKButton;
}

bool Taboutbox1::Command(int id) { return id == IDOK || id == IDCANCEL; }

void TSCCheh1::create() {
  registerFormClass(L"TSCCheh1", procedure);
  hwnd =
      CreateWindowExW(0, L"TSCCheh1", wideOfUtf8(kManualForm.caption).c_str(), WS_OVERLAPPEDWINDOW,
                      CW_USEDEFAULT, CW_USEDEFAULT, kManualForm.place.width,
                      kManualForm.place.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  drawn_ = drawControls(hwnd, kManualForm);
  PageControl1 = drawn_.at("PageControl1");
  for (int i = 0; i < kManualPages; ++i) Memo[i] = drawn_.at(numberedName("Memo", i + 1));
  // procedure ignores WM_SIZE until PageControl1 is set, so the first layout is made by hand.
  layout();
  showPage(0);
}

void TSCCheh1::layout() {
  layOutDocked(hwnd, kManualForm, drawn_);
  RECT page;
  GetClientRect(hwnd, &page);
  // FALSE turns a tab control's outer rectangle into the area inside it. The client area is used
  // as that rectangle, which fits while the tab control fills the window.
  SendMessageW(PageControl1, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  for (HWND memo : Memo)
    MoveWindow(memo, page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
}

void TSCCheh1::showPage(int page) {
  for (int i = 0; i < kManualPages; ++i) ShowWindow(Memo[i], i == page ? SW_SHOW : SW_HIDE);
  // The page texts are siblings of the tab control, not its children, so the visible one has to be
  // raised above it.
  BringWindowToTop(Memo[page]);
}

void TSCCheh1::Show() {
  if (!hwnd) create();
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
}

LRESULT CALLBACK TSCCheh1::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, so the cases below
  // check it first.
  auto* self = reinterpret_cast<TSCCheh1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (self && self->PageControl1) self->layout();
      return 0;
    case WM_NOTIFY:
      if (self && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
        self->showPage(static_cast<int>(SendMessageW(self->PageControl1, TCM_GETCURSEL, 0, 0)));
      return 0;
    case WM_CTLCOLOREDIT:
      // The contents page reads like a sheet of paper: no border, the
      // colour of the scroll bars.
      if (self && reinterpret_cast<HWND>(lParam) == self->Memo[0]) {
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_SCROLLBAR));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
      }
      break;
    case WM_CLOSE:  // kept for the next F1, with what the user typed
      // DefWindowProcW would destroy the window here and leave hwnd stale. The main window ends it
      // with DestroyWindow, which sends no WM_CLOSE.
      ShowWindow(window, SW_HIDE);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
