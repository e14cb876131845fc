// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/win32/looks.h"

#include <map>
#include <vector>

namespace {

// Called for each font that matches; the 0 stops the search, since one is enough.
int CALLBACK foundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Asks the system's font list, because CreateFontW does not fail for a missing face but quietly
// picks another.
bool installed(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, foundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The first installed name in the list wins, so their order is the preference.
const wchar_t* mingFace() {
  static const wchar_t* face = [] {
    for (const wchar_t* name : {L"細明體", L"PMingLiU", L"MingLiU", L"AR PL UMing TW",
                                L"AR PL UMing TW MBE", L"AR PL UMing HK", L"AR PL UMing CN"})
      if (installed(name)) return name;
    return L"MS Shell Dlg";
  }();
  return face;
}

const wchar_t* asciiFace() {
  static const wchar_t* face = [] {
    for (const wchar_t* name :
         {L"Tahoma", L"Microsoft Sans Serif", L"MS Sans Serif", L"Arial", L"DejaVu Sans"})
      if (installed(name)) return name;
    return mingFace();
  }();
  return face;
}

HFONT fontOfFace(const wchar_t* face, int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

HFONT fontNamed(const wchar_t*, int pixels) { return fontOfFace(mingFace(), pixels); }

HFONT asciiFont(int pixels) {
  static std::map<int, HFONT> made;
  HFONT& font = made[pixels];
  if (!font) font = fontOfFace(asciiFace(), pixels);
  return font;
}

// For a child window the menu argument carries the control's id. Without a font the control keeps
// its own default.
HWND control(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
             int left, int top, int width, int height, HFONT font, DWORD exStyle) {
  HWND made = CreateWindowExW(
      exStyle, className, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (font) SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return made;
}

HICON programIcon() {
  static HICON icon = [] {
    HICON own = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    return own ? own : LoadIconW(nullptr, IDI_APPLICATION);
  }();
  return icon;
}

void registerFormClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW form{};
  form.lpfnWndProc = procedure;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hIcon = programIcon();
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = name;
  RegisterClassW(&form);
}

INT_PTR ModalDialog::ShowModal(HWND owner) {
  // An empty template; the controls are made in pixels when it opens.
  alignas(4) WORD form[16] = {};
  auto* header = reinterpret_cast<DLGTEMPLATE*>(form);
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  header->cx = 100;
  header->cy = 50;
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), header, owner, procedure,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK ModalDialog::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; earlier messages do arrive, hence the tests
  // below.
  auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<ModalDialog*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      self->hwnd_ = dialog;
      SetWindowTextW(dialog, self->caption_.c_str());
      SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(programIcon()));
      // width_ and height_ are the client area, so the frame and caption are added before centring
      // in the work area.
      RECT frame = {0, 0, self->width_, self->height_};
      AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
      const int w = frame.right - frame.left, h = frame.bottom - frame.top;
      RECT work;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - w) / 2,
                   work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER);
      HWND focus = self->FormCreate();
      if (focus) SetFocus(focus);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      // Esc arrives here as IDCANCEL with a zero high word, equal to BN_CLICKED, so Command
      // decides about it too.
      if (self && HIWORD(wParam) == BN_CLICKED && self->Command(LOWORD(wParam)))
        EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:  // the close box: no answer
      EndDialog(dialog, 0);
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (self)
        if (HBRUSH brush =
                self->ControlColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
          return reinterpret_cast<INT_PTR>(brush);
      return FALSE;
    case WM_DESTROY:
      // hwnd() is null again between showings.
      if (self) self->hwnd_ = nullptr;
      return FALSE;
  }
  return FALSE;
}
