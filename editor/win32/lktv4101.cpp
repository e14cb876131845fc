// SPDX-License-Identifier: LGPL-2.1-or-later
// TForm1 over the system's own controls: the memo is the multiline EDIT
// control, the slot buttons push-like radio buttons, the status and
// progress bars the common controls.

#include <vector>

#include "editor/core/texts.h"
#include "editor/win32/big5w.h"
#include "editor/win32/forms.h"
#include "layout/layout.h"
#include "layout/slotnames.h"
#include "platform/memory.h"

namespace {

enum : int {
  kSpeedButton = 1000,  // + slot
  kJejok = 2001,
  kSort,
  kSave,
  kMemo,
  kOfn,
  kIfn,
  kStatus,
  kProgress,
  mn4save1 = 3001,
  mn4jejok1,
  mn4sj1,
  mn4exi1,
  mnCut1,
  mnCopy1,
  mnPaste1,
  mnAll1,
  mnCheh1,
  mnAbout1,
};

constexpr int kPanelHeight = 105, kStatusHeight = 17, kProgressHeight = 9;
constexpr ULONGLONG kDrawInterval = 40;  // milliseconds between drawings of the bar

// The user's locale, ignoring case, as the system's string list sorts.
class Win32Collation : public LineCollation {
 public:
  void add(std::string_view big5Line) override { lines_.push_back(wideOfBig5(big5Line)); }
  int compare(int a, int b) const override {
    const std::wstring &x = lines_[a], &y = lines_[b];
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.data(),
                          static_cast<int>(x.size()), y.data(), static_cast<int>(y.size())) -
           CSTR_EQUAL;
  }

 private:
  std::vector<std::wstring> lines_;
};

}  // namespace

Forms& forms() {
  static Forms instance;
  return instance;
}

TForm1::TForm1()
    : EditorCore(static_cast<FrontEnd&>(*this)),
      font_(fontNamed(L"MS Sans Serif", 11)),
      memoFont_(fontNamed(L"MS Sans Serif", 16)),
      nameFont_(fontNamed(L"MS Sans Serif", 13)),
      digitFont_(asciiFont(11)) {
  start();
  // Relative include lines name files of the install directory, however
  // the editor was started (a shortcut, the command line, Explorer); when
  // it is missing they stay relative to the folder of the start.
  SetCurrentDirectoryW(wideOfBig5(installDirectory(drive).text()).c_str());
  create();
}

void TForm1::create() {
  INITCOMMONCONTROLSEX common{sizeof common,
                              ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
  InitCommonControlsEx(&common);
  registerFormClass(L"TForm1", procedure);
  buildMenu();
  hwnd = CreateWindowExW(0, L"TForm1", wideOfUtf8(kTitle).c_str(),
                         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 6, 9, 572, 450, forms().application,
                         MainMenu1, GetModuleHandleW(nullptr), this);

  const DWORD right = SS_RIGHT | SS_NOPREFIX;
  Label3 = control(hwnd, L"STATIC", wideOfUtf8("青松順序").c_str(), right, -1, 0, 8, 84, 17, font_);
  Label4 =
      control(hwnd, L"STATIC", wideOfUtf8("一般拼音順序").c_str(), right, -1, 0, 32, 84, 17, font_);
  Label5 =
      control(hwnd, L"STATIC", wideOfUtf8("ASCII 順序").c_str(), right, -1, 0, 56, 84, 17, font_);
  static const int kTops[3] = {8, 32, 56};
  for (int n = 1; n <= kSlotCount; ++n) {
    const wchar_t caption[2] = {static_cast<wchar_t>("0123456789"[n % 10]), 0};
    SpeedButton[n] = control(
        hwnd, L"BUTTON", caption, BS_RADIOBUTTON | BS_PUSHLIKE | (n == 1 ? WS_GROUP : 0),
        kSpeedButton + n, 88 + 16 * ((n - 1) % 10), kTops[(n - 1) / 10], 17, 17, digitFont_);
  }
  pressSlotButton(1);
  const DWORD push = BS_PUSHBUTTON | WS_GROUP;  // no tab stops
  bnJejok1 = control(hwnd, L"BUTTON", wideOfUtf8("製作  對照表 (F3)").c_str(), push, kJejok, 256, 8,
                     105, 25, font_);
  bnSort1 = control(hwnd, L"BUTTON", wideOfUtf8("資料 ASCII 排序").c_str(), push, kSort, 256, 40,
                    105, 25, font_);
  bn4save = control(hwnd, L"BUTTON", wideOfUtf8("儲存  資料 (F2)").c_str(), push, kSave, 256, 72,
                    105, 25, font_);
  Label1 = control(hwnd, L"STATIC", wideOfUtf8("輸出 檔案名").c_str(), SS_LEFT, -1, 368, 8, 129, 17,
                   font_);
  ed4ofn1 = control(hwnd, L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL, kOfn, 368, 24, 129, 21,
                    nameFont_, WS_EX_CLIENTEDGE);
  Label2 = control(hwnd, L"STATIC", wideOfUtf8("資料 檔案名").c_str(), SS_LEFT, -1, 368, 56, 129,
                   17, font_);
  ed4ifn1 = control(hwnd, L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL, kIfn, 368, 72, 129, 21,
                    nameFont_, WS_EX_CLIENTEDGE);
  Label6 =
      control(hwnd, L"STATIC", wideOfUtf8("資料：").c_str(), SS_LEFT, -1, 8, 86, 60, 17, font_);

  mm4indata1 = control(hwnd, L"EDIT", L"",
                       ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
                           ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                       kMemo, 0, kPanelHeight, 100, 100, memoFont_, WS_EX_CLIENTEDGE);
  // The 32K of the original's control would cut big tables off.
  SendMessageW(mm4indata1, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);

  StatusBar1 =
      control(hwnd, STATUSCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
              kStatus, 0, 0, 100, kStatusHeight, font_);
  static const int kEdges[4] = {100, 220, 320, 470};
  SendMessageW(StatusBar1, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(kEdges));
  ProgressBar1 =
      control(hwnd, PROGRESS_CLASSW, L"", 0, kProgress, 0, 0, 100, kProgressHeight, nullptr);
  SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 1000);
  SendMessageW(ProgressBar1, PBM_SETSTEP, 1, 0);
  layout();
  showNames(EditorCore::ifn4slot(slot), EditorCore::ofn4slot(slot));
  ShowStatus();
}

void TForm1::buildMenu() {
  MainMenu1 = CreateMenu();
  mnF1 = CreatePopupMenu();
  mnE1 = CreatePopupMenu();
  mnH1 = CreatePopupMenu();
  const auto item = [](HMENU menu, int id, const char* caption) {
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), wideOfUtf8(caption).c_str());
  };
  item(mnF1, mn4save1, "儲存 資料 (&S)\tF2");
  item(mnF1, mn4jejok1, "製作 對照表(&J)\tF3");
  item(mnF1, mn4sj1, "儲存 並 製作 (&A)\tF5");
  AppendMenuW(mnF1, MF_SEPARATOR, 0, nullptr);  // N1
  item(mnF1, mn4exi1, "結束程式 (&X)");
  item(mnE1, mnCut1, "剪起來 (&T)\tCtrl+X");
  item(mnE1, mnCopy1, "複製 (&C)\tCtrl+C");
  item(mnE1, mnPaste1, "貼落去 (&P)\tCtrl+V");
  AppendMenuW(mnE1, MF_SEPARATOR, 0, nullptr);  // mnBr1
  item(mnE1, mnAll1, "全選 (&L)");
  item(mnH1, mnCheh1, "使用小手冊 (&S)\tF1");
  item(mnH1, mnAbout1, "關於 青松輸入法(&A)");
  AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(mnF1),
              wideOfUtf8("檔案(&F)").c_str());
  AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(mnE1),
              wideOfUtf8("編輯 (&E)").c_str());
  AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(mnH1),
              wideOfUtf8("補助說明 (&H)").c_str());
  ACCEL keys[] = {{FVIRTKEY, VK_F2, mn4save1},         {FVIRTKEY, VK_F3, mn4jejok1},
                  {FVIRTKEY, VK_F5, mn4sj1},           {FVIRTKEY, VK_F1, mnCheh1},
                  {FVIRTKEY | FCONTROL, 'X', mnCut1},  {FVIRTKEY | FCONTROL, 'C', mnCopy1},
                  {FVIRTKEY | FCONTROL, 'V', mnPaste1}};
  accelerators = CreateAcceleratorTableW(keys, sizeof keys / sizeof keys[0]);
}

void TForm1::layout() {
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.right, height = client.bottom;
  const int memoHeight = height - kPanelHeight - kStatusHeight - kProgressHeight;
  MoveWindow(mm4indata1, 0, kPanelHeight, width, memoHeight > 0 ? memoHeight : 0, TRUE);
  MoveWindow(StatusBar1, 0, height - kStatusHeight - kProgressHeight, width, kStatusHeight, TRUE);
  MoveWindow(ProgressBar1, 0, height - kProgressHeight, width, kProgressHeight, TRUE);
}

HWND TForm1::Button4slot(int n) const {
  return (n >= 1 && n <= kSlotCount) ? SpeedButton[n] : SpeedButton[1];
}

std::wstring TForm1::wideText() const {
  const int length = GetWindowTextLengthW(mm4indata1);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(mm4indata1, text.data(), length + 1)));
  return text;
}

std::string TForm1::memoText(std::string* unencodable) {
  return big5OfWide(wideText(), unencodable);
}

bool TForm1::canHold(std::string_view big5) {
  // The edit control's UTF-16 text and the wide copy it is made from, and
  // its line table.
  const auto lines = static_cast<unsigned long long>(std::count(big5.begin(), big5.end(), '\n'));
  return 6ULL * big5.size() + 8ULL * lines <= memoryRoom();
}

void TForm1::setMemoText(std::string_view big5, bool undoable) {
  const std::wstring text = wideOfBig5(big5);
  if (undoable) {
    // One change that Ctrl+Z takes back; it tells of the change itself.
    SendMessageW(mm4indata1, EM_SETSEL, 0, -1);
    SendMessageW(mm4indata1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  } else {
    SetWindowTextW(mm4indata1, text.c_str());
    SendMessageW(mm4indata1, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(mm4indata1, EM_SETSEL, 0, 0);
    SendMessageW(mm4indata1, EM_SCROLLCARET, 0, 0);
  }
}

int TForm1::memoLineCount() {
  const int lines = static_cast<int>(SendMessageW(mm4indata1, EM_GETLINECOUNT, 0, 0));
  const int last = static_cast<int>(SendMessageW(mm4indata1, EM_LINEINDEX, lines - 1, 0));
  return SendMessageW(mm4indata1, EM_LINELENGTH, last, 0) == 0 ? lines - 1 : lines;
}

int TForm1::caretOffset() {
  DWORD start = 0, end = 0;
  SendMessageW(mm4indata1, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  // The control counts UTF-16 units; the system counts Big5 bytes.
  return offsetOfUnits(wideText(), start);
}

void TForm1::placeCaret(int offset) {
  SetFocus(mm4indata1);
  const auto at = static_cast<WPARAM>(unitsOfOffset(wideText(), offset));
  SendMessageW(mm4indata1, EM_SETSEL, at, static_cast<LPARAM>(at));
  SendMessageW(mm4indata1, EM_SCROLLCARET, 0, 0);
}

void TForm1::pressSlotButton(int n) {
  HWND down = Button4slot(n);
  for (int i = 1; i <= kSlotCount; ++i)
    SendMessageW(SpeedButton[i], BM_SETCHECK, SpeedButton[i] == down ? BST_CHECKED : BST_UNCHECKED,
                 0);
}

namespace {

// A file-name box shows the whole path in its place: in a smaller font
// when the path is too wide for the box at 13 pixels.
void showPath(HWND edit, const std::wstring& path) {
  static HFONT fonts[14] = {};
  RECT room;
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  HDC dc = GetDC(edit);
  int pixels = 13;
  for (; pixels > 9; --pixels) {
    if (!fonts[pixels]) fonts[pixels] = fontNamed(L"MS Sans Serif", pixels);
    const HGDIOBJ old = SelectObject(dc, fonts[pixels]);
    SIZE size{};
    GetTextExtentPoint32W(dc, path.c_str(), static_cast<int>(path.size()), &size);
    SelectObject(dc, old);
    if (size.cx <= room.right - room.left) break;
  }
  ReleaseDC(edit, dc);
  if (!fonts[pixels]) fonts[pixels] = fontNamed(L"MS Sans Serif", pixels);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[pixels]), FALSE);
  SetWindowTextW(edit, path.c_str());
}

}  // namespace

void TForm1::showNames(const std::string& ifn, const std::string& ofn) {
  showPath(ed4ifn1, wideOfBig5(ifn));
  showPath(ed4ofn1, wideOfBig5(ofn));
}

void TForm1::showStatus(const std::string panels[4]) {
  for (int i = 0; i < 4; ++i) {
    // Every keystroke asks; a panel is drawn again only when it changed.
    if (panels[i] == shown_[i]) continue;
    shown_[i] = panels[i];
    // Panel 0 is right-aligned: a status bar aligns the text after two tabs so.
    const std::wstring text = (i == 0 ? L"\t\t" : L"") + wideOfUtf8(panels[i]);
    SendMessageW(StatusBar1, SB_SETTEXTW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void TForm1::stepProgress() {
  // The control starts over past its maximum. It is drawn at most every few
  // hundredths of a second, since a build keeps the message loop waiting.
  SendMessageW(ProgressBar1, PBM_STEPIT, 0, 0);
  const ULONGLONG now = GetTickCount64();
  if (now - drawn_ < kDrawInterval) return;
  drawn_ = now;
  UpdateWindow(ProgressBar1);
}

void TForm1::resetProgress() {
  SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
  drawn_ = 0;
}

void TForm1::showDirtyWarning() { forms().mmDirtyWarning1->ShowModal(hwnd); }

void TForm1::showMessage(const std::string& text) { ShowOkmes(text); }

void TForm1::showException(const std::string& text) {
  MessageBoxW(hwnd, wideOfUtf8(text).c_str(), wideOfUtf8(kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR);
}

std::string TForm1::utf8Of(std::string_view big5) { return utf8OfWide(wideOfBig5(big5)); }

std::unique_ptr<LineCollation> TForm1::collation() { return std::make_unique<Win32Collation>(); }

void TForm1::mn4exi1Click() { SendMessageW(hwnd, WM_CLOSE, 0, 0); }
void TForm1::mnCut1Click() { SendMessageW(mm4indata1, WM_CUT, 0, 0); }
void TForm1::mnCopy1Click() { SendMessageW(mm4indata1, WM_COPY, 0, 0); }
void TForm1::mnPaste1Click() { SendMessageW(mm4indata1, WM_PASTE, 0, 0); }
void TForm1::mnAll1Click() { SendMessageW(mm4indata1, EM_SETSEL, 0, -1); }
void TForm1::mnCheh1Click() { forms().SCCheh1->Show(); }
void TForm1::mnAbout1Click() { forms().aboutbox1->ShowModal(hwnd); }

void TForm1::command(int id, int code) {
  if (id > kSpeedButton && id <= kSpeedButton + kSlotCount) {
    if (code != BN_CLICKED) return;
    pressSlotButton(id - kSpeedButton);  // the button goes down as it is pressed
    SpeedButtonClick(id - kSpeedButton);
    SetFocus(mm4indata1);  // speed buttons take no focus
    return;
  }
  switch (id) {
    case kJejok: bnJejok1Click(); break;
    case kSort: bnSort1Click(); break;
    case kSave: bn4saveClick(); break;
    case kMemo:
      if (code == EN_CHANGE) mm4indata1Change();
      break;
    case kOfn:
    case kIfn:  // the name boxes take no focus
      if (code == EN_SETFOCUS) SetFocus(mm4indata1);
      break;
    case mn4save1: mn4save1Click(); break;
    case mn4jejok1: mn4jejok1Click(); break;
    case mn4sj1: mn4sj1Click(); break;
    case mn4exi1: mn4exi1Click(); break;
    case mnCut1: mnCut1Click(); break;
    case mnCopy1: mnCopy1Click(); break;
    case mnPaste1: mnPaste1Click(); break;
    case mnAll1: mnAll1Click(); break;
    case mnCheh1: mnCheh1Click(); break;
    case mnAbout1: mnAbout1Click(); break;
  }
}

LRESULT CALLBACK TForm1::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self =
        reinterpret_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, wParam, lParam)
              : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (ProgressBar1) layout();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && ProgressBar1 && IsWindowVisible(hwnd)) {
        // After the activation itself, so that the window is up first.
        PostMessageW(hwnd, WM_APP, 0, 0);
      }
      break;
    case WM_APP: FormActivate(); return 0;
    case WM_SYSCOMMAND:
      // Minimized with the application window, which keeps the taskbar
      // button; its owned windows go with it.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && forms().application) {
        ShowWindow(forms().application, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_SETFOCUS: SetFocus(mm4indata1); return 0;
    case WM_COMMAND: command(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_QUERYENDSESSION: return FormCloseQuery() ? TRUE : FALSE;
    case WM_CLOSE:
      if (FormCloseQuery()) {
        // Closing the main window ends the program, the manual window with it.
        if (forms().SCCheh1 && forms().SCCheh1->hwnd) DestroyWindow(forms().SCCheh1->hwnd);
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
