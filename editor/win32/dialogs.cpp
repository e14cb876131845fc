// SPDX-License-Identifier: LGPL-2.1-or-later
// The unsaved-changes dialog, the message window, the About box and the
// manual window.

#include "editor/core/manualtext.h"
#include "editor/core/texts.h"
#include "editor/win32/big5w.h"
#include "editor/win32/forms.h"

namespace {

constexpr DWORD kFrame = SS_ETCHEDFRAME;

HWND pushButton(HWND parent, const char* caption, int id, int left, int top, HFONT font,
                bool isDefault = false) {
  return control(parent, L"BUTTON", wideOfUtf8(caption).c_str(),
                 WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), id, left, top, 75, 25,
                 font);
}

HWND label(HWND parent, const char* text, DWORD align, int left, int top, int width, int height,
           HFONT font) {
  return control(parent, L"STATIC", wideOfUtf8(text).c_str(), align | SS_NOPREFIX, -1, left, top,
                 width, height, font);
}

// Manual pages and messages use "\n" and "\r\n"; the edit control CR LF.
std::wstring withCrLfWide(const std::string& utf8) {
  std::wstring text;
  for (const wchar_t c : wideOfUtf8(utf8)) {
    if (c == L'\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
    text += c;
  }
  return text;
}

}  // namespace

TmmDirtyWarning1::TmmDirtyWarning1()
    : ModalDialog(wideOfUtf8(kDirtyCaption).c_str(), 313, 214), font_(fontNamed(L"細明體", 12)) {}

HWND TmmDirtyWarning1::FormCreate() {
  HWND self = hwnd();
  Bevel1 = control(self, L"STATIC", L"", kFrame, -1, 8, 8, 297, 161, nullptr);
  HFONT big = fontNamed(L"細明體", 16);
  Label1 = label(self, kDirtyLine1, SS_CENTER, 8, 56, 297, 18, big);
  Label2 = label(self, kDirtyLine2, SS_CENTER, 8, 96, 297, 18, big);
  OKBtn = pushButton(self, kAnswerYes, IDOK, 31, 180, font_, true);
  bn4vorai = pushButton(self, kAnswerNo, bn4voraiId, 120, 180, font_);
  CancelBtn = pushButton(self, kAnswerCancel, IDCANCEL, 199, 180, font_);
  SendMessageW(self, DM_SETDEFID, IDOK, 0);
  return OKBtn;
}

bool TmmDirtyWarning1::Command(int id) {
  if (id == IDOK)
    OKBtnClick();
  else if (id == bn4voraiId)
    bn4voraiClick();
  else if (id == IDCANCEL)
    CancelBtnClick();  // the button, or Esc
  else
    return false;
  return true;
}

Tokmes1::Tokmes1() : ModalDialog(L"lktv410.exe", 345, 214), font_(fontNamed(L"細明體", 16)) {}

HWND Tokmes1::FormCreate() {
  HWND self = hwnd();
  Bevel1 = control(self, L"STATIC", L"", kFrame, -1, 8, 8, 321, 161, nullptr);
  Memo1 = control(self, L"EDIT", withCrLfWide(text_).c_str(),
                  ES_MULTILINE | ES_CENTER | ES_READONLY, -1, 16, 24, 305, 129, font_);
  OKBtn = control(self, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 135, 180, 75, 25,
                  asciiFont(12));
  SendMessageW(self, DM_SETDEFID, IDOK, 0);
  return OKBtn;
}

bool Tokmes1::Command(int id) { return id == IDOK || id == IDCANCEL; }

HBRUSH Tokmes1::ControlColour(HWND control, HDC dc) {
  if (control != Memo1) return nullptr;
  // The message reads on the colour of the scroll bars.
  SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_SCROLLBAR);
}

void ShowOkmes(const std::string& text) {
  Tokmes1* window = forms().okmes1;
  if (!window) return;
  window->setMessage(text);
  window->ShowModal(forms().Form1 ? forms().Form1->hwnd : nullptr);
}

Taboutbox1::Taboutbox1() : ModalDialog(L"lktv410.exe", 379, 213), font_(fontNamed(L"細明體", 12)) {}

HWND Taboutbox1::FormCreate() {
  HWND self = hwnd();
  Panel1 = control(self, L"STATIC", L"", kFrame, -1, 8, 8, 363, 161, nullptr);
  ProgramIcon =
      control(self, L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, -1, 16, 16, 65, 57, nullptr);
  SendMessageW(ProgramIcon, STM_SETICON, reinterpret_cast<WPARAM>(programIcon()), 0);
  ProductName = label(self, kProductName, SS_LEFT, 96, 24, 265, 17, font_);
  Version = label(self, kVersion, SS_LEFT, 96, 48, 265, 17, font_);
  Comments = label(self, kContact, SS_LEFT, 16, 88, 60, 17, font_);
  const auto lines =
      contactLines(forms().Form1 ? forms().Form1->drive : 'C',
                   [](std::string_view big5) { return utf8OfWide(wideOfBig5(big5)); });
  for (int i = 0; i < 4; ++i)
    Label[i] = label(self, lines[i].c_str(), SS_LEFT, 96, 88 + 18 * i, 265, 17, font_);
  OKButton = control(self, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 152, 178, 75, 25,
                     asciiFont(12));
  SendMessageW(self, DM_SETDEFID, IDOK, 0);
  return OKButton;
}

bool Taboutbox1::Command(int id) { return id == IDOK || id == IDCANCEL; }

TSCCheh1::TSCCheh1() : font_(fontNamed(L"細明體", 15)) {}

void TSCCheh1::create() {
  registerFormClass(L"TSCCheh1", procedure);
  hwnd = CreateWindowExW(0, L"TSCCheh1", wideOfUtf8(kManualCaption).c_str(), WS_OVERLAPPEDWINDOW,
                         CW_USEDEFAULT, CW_USEDEFAULT, 533, 427, nullptr, nullptr,
                         GetModuleHandleW(nullptr), this);
  PageControl1 = control(hwnd, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS, 1, 0, 0, 100, 100, font_);
  for (int i = 0; i < kManualPages; ++i) {
    std::wstring caption = wideOfUtf8(kManual[i].caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageW(PageControl1, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    Memo[i] = control(
        hwnd, L"EDIT", withCrLfWide(kManual[i].text).c_str(),
        ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL,
        10 + i, 0, 0, 10, 10, font_, i == 0 ? 0 : WS_EX_CLIENTEDGE);
  }
  layout();
  showPage(0);
}

void TSCCheh1::layout() {
  RECT client;
  GetClientRect(hwnd, &client);
  MoveWindow(PageControl1, 0, 0, client.right, client.bottom, TRUE);
  RECT page = client;
  SendMessageW(PageControl1, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  for (HWND memo : Memo)
    MoveWindow(memo, page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
}

void TSCCheh1::showPage(int page) {
  for (int i = 0; i < kManualPages; ++i) ShowWindow(Memo[i], i == page ? SW_SHOW : SW_HIDE);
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
      ShowWindow(window, SW_HIDE);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
