// SPDX-License-Identifier: LGPL-2.1-or-later
// TForm1 over the system's own controls: the memo is the multiline EDIT
// control, the slot buttons push-like radio buttons, the status and
// progress bars the common controls.

#include <vector>

#include "editor/core/texts.h"
#include "editor/win32/big5w.h"
#include "editor/win32/formdraw.h"
#include "editor/win32/forms.h"
#include "layout/layout.h"
#include "layout/slotnames.h"
#include "platform/memory.h"

namespace {

constexpr ULONGLONG kDrawInterval = 40;  // milliseconds between drawings of the bar

// The user's locale, ignoring case, as the system's string list sorts.
class Win32Collation : public LineCollation {
 public:
  // The order of the calls gives each line its index, the number that compare() takes.
  void add(std::string_view big5Line) override { lines_.push_back(wideOfBig5(big5Line)); }
  // CompareStringW answers 1, 2 or 3 for less, equal and greater; taking away CSTR_EQUAL, which is
  // 2, gives the usual -1, 0 or 1.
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

void createForms() {
  Forms& f = forms();
  f.Form1 = new TForm1;
  f.SCCheh1 = new TSCCheh1;
  f.aboutbox1 = new Taboutbox1;
  f.mmDirtyWarning1 = new TmmDirtyWarning1;
  f.Form1->attachDirtyWarning(f.mmDirtyWarning1);
  f.okmes1 = new Tokmes1;
}

TForm1::TForm1() : EditorCore(static_cast<FrontEnd&>(*this)) {
  start();
  // Relative include lines name files of the install directory, however
  // the editor was started (a shortcut, the command line, Explorer); when
  // it is missing they stay relative to the folder of the start.
  SetCurrentDirectoryW(wideOfBig5(installDirectory(systemDrive()).text()).c_str());
  create();
}

void TForm1::create() {
  INITCOMMONCONTROLSEX common{sizeof common,
                              ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
  InitCommonControlsEx(&common);
  registerFormClass(L"TForm1", procedure);
  MainMenu1 = drawMenus(kMainForm, &accelerators);
  const Place& place = kMainForm.place;
  hwnd = CreateWindowExW(0, L"TForm1", wideOfUtf8(kMainForm.caption).c_str(),
                         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place.left, place.top, place.width,
                         place.height, forms().application, MainMenu1, GetModuleHandleW(nullptr),
                         this);
  controls_ = drawControls(hwnd, kMainForm);
  const auto at = [this](const std::string& name) { return controls_.at(name); };
  for (int n = 1; n <= kSlotCount; ++n) SpeedButton[n] = at(numberedName("SpeedButton", n));
  ed4ofn1 = at("ed4ofn1");
  ed4ifn1 = at("ed4ifn1");
  mm4indata1 = at("mm4indata1");
  StatusBar1 = at("StatusBar1");
  ProgressBar1 = at("ProgressBar1");
  pressSlotButton(1);
  layOutDocked(hwnd, kMainForm, controls_);
  showNames(EditorCore::ifn4slot(currentSlot()), EditorCore::ofn4slot(currentSlot()));
  ShowStatus();
}

// A number outside 1 to kSlotCount falls back to the button of slot 1, so the result is a real
// button once create() has made them.
HWND TForm1::Button4slot(int n) const {
  return (n >= 1 && n <= kSlotCount) ? SpeedButton[n] : SpeedButton[1];
}

std::wstring TForm1::wideText() const {
  const int length = GetWindowTextLengthW(mm4indata1);
  // One unit more than the length, for the closing null that GetWindowTextW writes. The reported
  // length may be larger than the text, so the string is then cut to the count really copied.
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
    undone_ = false;
    SendMessageW(mm4indata1, EM_SETSEL, 0, 0);
    SendMessageW(mm4indata1, EM_SCROLLCARET, 0, 0);
  }
}

// An empty last line is not counted: text that ends in a line break after two lines has three
// lines for the control and gives 2. An empty memo has one empty line and gives 0.
int TForm1::memoLineCount() {
  const int lines = static_cast<int>(SendMessageW(mm4indata1, EM_GETLINECOUNT, 0, 0));
  // EM_LINELENGTH wants the index of a character in the line, not a line number, so the last
  // line's first character is looked up.
  const int last = static_cast<int>(SendMessageW(mm4indata1, EM_LINEINDEX, lines - 1, 0));
  return SendMessageW(mm4indata1, EM_LINELENGTH, last, 0) == 0 ? lines - 1 : lines;
}

int TForm1::caretOffset() {
  DWORD start = 0, end = 0;
  // The positions are taken through the pointers because the packed return value has only 16 bits
  // for each, too few for a large table.
  SendMessageW(mm4indata1, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  // The control counts UTF-16 units; the system counts Big5 bytes.
  return offsetOfUnits(wideText(), start);
}

// The reverse of caretOffset(): a byte offset becomes a position in UTF-16 units. Equal start and
// end set the caret without selecting anything.
void TForm1::placeCaret(int offset) {
  SetFocus(mm4indata1);
  const auto at = static_cast<WPARAM>(unitsOfOffset(wideText(), offset));
  SendMessageW(mm4indata1, EM_SETSEL, at, static_cast<LPARAM>(at));
  SendMessageW(mm4indata1, EM_SCROLLCARET, 0, 0);
}

// Sets every button, so that exactly one is down whatever the state before. BM_SETCHECK raises no
// BN_CLICKED, so this does not run command() again.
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
  // One font for each height, made when first needed and kept for both boxes. A control does not
  // own the font it is given, so these must not be deleted while a box uses them.
  static HFONT fonts[14] = {};
  RECT room;
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  HDC dc = GetDC(edit);
  int pixels = 13;
  // Heights 13 to 10 are measured and the first that fits is kept. When none fits the loop ends at
  // 9, which is taken unmeasured; that font has not been made here, hence the second check after
  // the loop.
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
    // A status bar aligns the text after two tabs to the right.
    const bool right = kStatusPanels[i].align == Align::Right;
    const std::wstring text = (right ? L"\t\t" : L"") + wideOfUtf8(panels[i]);
    SendMessageW(StatusBar1, SB_SETTEXTW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void TForm1::stepProgress() {
  // The control starts over past its maximum. It is drawn at most every few
  // hundredths of a second, since a build keeps the message loop waiting.
  SendMessageW(ProgressBar1, PBM_STEPIT, 0, 0);
  const ULONGLONG now = GetTickCount64();
  // Steps that come sooner still move the bar; only the drawing is put off to a later step.
  if (now - drawn_ < kDrawInterval) return;
  drawn_ = now;
  // Paints at once, without waiting for the message loop to deliver WM_PAINT.
  UpdateWindow(ProgressBar1);
}

void TForm1::resetProgress() {
  SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
  // Makes the next step draw at once, whenever the last drawing was.
  drawn_ = 0;
}

// Returns only when the dialog has closed. Until then the dialog's own message loop runs in place
// of wWinMain's, so the accelerators do not act.
void TForm1::showDirtyWarning() { forms().mmDirtyWarning1->ShowModal(hwnd); }

void TForm1::showMessage(const std::string& text) { ShowOkmes(text); }

void TForm1::showException(const std::string& text) {
  MessageBoxW(hwnd, wideOfUtf8(text).c_str(), wideOfUtf8(kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR);
}

std::string TForm1::utf8Of(std::string_view big5) { return utf8OfWide(wideOfBig5(big5)); }

std::unique_ptr<LineCollation> TForm1::collation() { return std::make_unique<Win32Collation>(); }

// Goes through WM_CLOSE, so that the menu item asks FormCloseQuery() just as the close box does.
void TForm1::mn4exi1Click() { SendMessageW(hwnd, WM_CLOSE, 0, 0); }
void TForm1::mnCut1Click() { SendMessageW(mm4indata1, WM_CUT, 0, 0); }
void TForm1::mnCopy1Click() { SendMessageW(mm4indata1, WM_COPY, 0, 0); }
void TForm1::mnPaste1Click() { SendMessageW(mm4indata1, WM_PASTE, 0, 0); }
void TForm1::mnAll1Click() { SendMessageW(mm4indata1, EM_SETSEL, 0, -1); }
void TForm1::mnCheh1Click() { forms().SCCheh1->Show(); }
void TForm1::mnAbout1Click() { forms().aboutbox1->ShowModal(hwnd); }

// The control keeps one change: undoing it again brings it back, which is
// the redo.
void TForm1::mnUndo1Click() {
  if (undone_ || !SendMessageW(mm4indata1, EM_CANUNDO, 0, 0)) return;
  undoing_ = true;
  SendMessageW(mm4indata1, EM_UNDO, 0, 0);
  undoing_ = false;
  undone_ = true;
}

void TForm1::mnRedo1Click() {
  if (!undone_) return;
  undoing_ = true;
  SendMessageW(mm4indata1, EM_UNDO, 0, 0);
  undoing_ = false;
  undone_ = false;
}

void TForm1::command(int id, int code, HWND from) {
  if (id > kSlotButtonId && id <= kSlotButtonId + kSlotCount) {
    if (code != BN_CLICKED) return;
    pressSlotButton(id - kSlotButtonId);  // the button goes down as it is pressed
    SpeedButtonClick(id - kSlotButtonId);
    SetFocus(mm4indata1);  // speed buttons take no focus
    return;
  }
  if (from && from == mm4indata1) {
    if (code == EN_CHANGE) {
      if (!undoing_) undone_ = false;
      mm4indata1Change();
    }
    return;
  }
  if (from && (from == ed4ofn1 || from == ed4ifn1)) {  // the name boxes take no focus
    if (code == EN_SETFOCUS) SetFocus(mm4indata1);
    return;
  }
  run(commandOfId(kMainForm, id));
}

// Messages that arrive before WM_NCCREATE find no object and get the default handling. hwnd is set
// here already, because handle() uses it before CreateWindowExW has returned.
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
      if (ProgressBar1) layOutDocked(hwnd, kMainForm, controls_);
      return 0;
    case WM_INITMENUPOPUP:
      // Whichever menu holds them.
      {
        const auto menu = reinterpret_cast<HMENU>(wParam);
        const bool canUndo = !undone_ && SendMessageW(mm4indata1, EM_CANUNDO, 0, 0);
        EnableMenuItem(menu, commandId(Command::Undo), canUndo ? MF_ENABLED : MF_GRAYED);
        EnableMenuItem(menu, commandId(Command::Redo), undone_ ? MF_ENABLED : MF_GRAYED);
      }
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
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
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
