// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/win32/formdraw.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "editor/core/manualtext.h"
#include "editor/win32/big5w.h"
#include "editor/win32/looks.h"
#include "layout/slotnames.h"

namespace {

// Turns a Form description into child windows and menus, and the ids they send back into commands.
// drawControls walks the description once and records the handles by name; layOutDocked finds the
// docked controls through those names each time the window is resized. commandOfId derives ids
// with the same buttonId and commandId that the buttons and menus were made with, so a change to
// the numbering has to stay inside those two.
constexpr int kAsciiButtonPixels = 12;

// By height alone: fontNamed gives every face the forms name as the Ming
// face (looks.h).
HFONT fontOf(const Font& font) {
  static std::map<int, HFONT> made;
  // Each height is created once and shared, so a control must not delete its font. A null left by
  // a failed creation is tried again on the next call.
  HFONT& handle = made[font.pixels];
  if (!handle) handle = fontNamed(wideOfUtf8(font.face).c_str(), font.pixels);
  return handle;
}

// Plain char can be signed: without the cast a byte such as 0xE4 would be negative and pass as
// ASCII. Empty text counts as ASCII.
bool allAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

DWORD alignStyle(Align align) {
  switch (align) {
    case Align::Right: return SS_RIGHT;
    case Align::Centre: return SS_CENTER;
    case Align::Left: break;
  }
  return SS_LEFT;
}

// The role outranks the command: a button whose command has the value 5 sends 3005, but IDOK if
// its role is Default.
int buttonId(const Control& control) {
  if (control.role == Role::Default) return IDOK;
  if (control.role == Role::Cancel) return IDCANCEL;
  return commandId(control.command);
}

DWORD buttonStyle(const Control& control) {
  if (control.role == Role::NoFocus) return BS_PUSHBUTTON | WS_GROUP;  // no tab stop
  return WS_TABSTOP | (control.role == Role::Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void drawPages(HWND window, const Control& control, HFONT font, DrawnControls& drawn) {
  HWND pages = ::control(window, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS, 1, 0, 0, 100, 100, font);
  drawn[control.name] = pages;
  for (int i = 0; i < kManualPages; ++i) {
    std::wstring caption = wideOfUtf8(kManual[i].caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageW(pages, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    // The contents page reads like a sheet of paper, without a border.
    drawn[numberedName("Memo", i + 1)] = ::control(
        window, L"EDIT", withCrLfWide(kManual[i].text).c_str(),
        ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL,
        10 + i, 0, 0, 10, 10, font, i == 0 ? 0 : WS_EX_CLIENTEDGE);
  }
}

// The memo and the two bars get a provisional place here, which layOutDocked replaces when they
// are docked. A null result leaves the name out of the map, and looking it up with at() then
// throws.
HWND drawControl(HWND window, const Control& control, HFONT font, int id) {
  const std::wstring caption = wideOfUtf8(control.caption);
  const Place& p = control.place;
  switch (control.kind) {
    // Has no window, but layOutDocked still counts its height when it is docked at the top.
    case Kind::Band: return nullptr;
    case Kind::Label:
    case Kind::ContactLine:
      return ::control(window, L"STATIC", caption.c_str(), alignStyle(control.align) | SS_NOPREFIX,
                       -1, p.left, p.top, p.width, p.height, font);
    case Kind::Frame:
    case Kind::Panel:
      return ::control(window, L"STATIC", L"", SS_ETCHEDFRAME, -1, p.left, p.top, p.width, p.height,
                       nullptr);
    case Kind::Icon: {
      HWND icon = ::control(window, L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, -1, p.left, p.top,
                            p.width, p.height, nullptr);
      SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(programIcon()), 0);
      return icon;
    }
    case Kind::Button:
      // The Ming face draws ASCII thin and faint: "OK" in a face of its own.
      return ::control(window, L"BUTTON", caption.c_str(), buttonStyle(control), buttonId(control),
                       p.left, p.top, p.width, p.height,
                       allAscii(control.caption) ? asciiFont(kAsciiButtonPixels) : font);
    case Kind::FileName:
      return ::control(window, L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL, id, p.left, p.top,
                       p.width, p.height, font, WS_EX_CLIENTEDGE);
    case Kind::Memo: {
      HWND memo = ::control(window, L"EDIT", L"",
                            ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
                                ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                            id, 0, 0, 100, 100, font, WS_EX_CLIENTEDGE);
      // The 32K of the original's control would cut big tables off.
      SendMessageW(memo, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
      return memo;
    }
    case Kind::Message:
      return ::control(window, L"EDIT", L"", ES_MULTILINE | ES_CENTER | ES_READONLY, id, p.left,
                       p.top, p.width, p.height, font);
    case Kind::StatusBar: {
      // These styles stop the status bar from moving itself to the window's bottom edge, which
      // would undo the place layOutDocked gives it.
      HWND bar =
          ::control(window, STATUSCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
                    id, 0, 0, 100, p.height, font);
      int edges[kStatusPanels.size()];
      int right = 0;
      // SB_SETPARTS wants right edges, not widths: widths of 100, 50 and 80 become 100, 150 and
      // 230.
      for (size_t i = 0; i < kStatusPanels.size(); ++i) edges[i] = right += kStatusPanels[i].width;
      SendMessageW(bar, SB_SETPARTS, kStatusPanels.size(), reinterpret_cast<LPARAM>(edges));
      return bar;
    }
    case Kind::ProgressBar: {
      HWND bar = ::control(window, PROGRESS_CLASSW, L"", 0, id, 0, 0, 100, p.height, nullptr);
      SendMessageW(bar, PBM_SETRANGE32, 0, kProgressMaximum);
      SendMessageW(bar, PBM_SETSTEP, 1, 0);
      return bar;
    }
    case Kind::SlotButtons:
    case Kind::Pages: break;  // drawn by drawControls
  }
  return nullptr;
}

// "F2", "Ctrl+X", "Ctrl+Shift+Z" as an accelerator sending id.
ACCEL acceleratorOf(std::string_view key, int id) {
  // With FVIRTKEY the key is a virtual-key code, which for letters equals the uppercase ASCII
  // character. A lowercase x would mean F9.
  ACCEL accel{FVIRTKEY, 0, static_cast<WORD>(id)};
  for (;;) {
    if (key.starts_with("Ctrl+")) {
      accel.fVirt |= FCONTROL;
      key.remove_prefix(5);
    } else if (key.starts_with("Shift+")) {
      accel.fVirt |= FSHIFT;
      key.remove_prefix(6);
    } else {
      break;
    }
  }
  // The length test tells F2 from the letter F in Ctrl+F. F2 gives VK_F1 + 2 - 1, which is VK_F2.
  if (key.size() > 1 && key[0] == 'F')
    accel.key = static_cast<WORD>(VK_F1 + std::stoi(std::string(key.substr(1))) - 1);
  else if (key.size() == 1)
    accel.key = static_cast<WORD>(key[0]);
  return accel;
}

}  // namespace

std::string numberedName(const char* base, int n) {
  std::string name = base;
  name += std::to_string(n);
  return name;
}

std::wstring withCrLfWide(const std::string& utf8) {
  std::wstring text;
  for (const wchar_t c : wideOfUtf8(utf8)) {
    // Looks at what was already written: "a\n\nb" becomes "a\r\n\r\nb", and an existing CR LF gets
    // no second CR.
    if (c == L'\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
    text += c;
  }
  return text;
}

Command commandOfId(const Form& form, int id) {
  // IDOK and IDCANCEL resolve to the form's first button with the matching role, so a second one
  // with that role would never be found.
  for (const Control& control : form.controls)
    if (control.kind == Kind::Button && buttonId(control) == id) return control.command;
  for (const Menu& menu : form.menus)
    for (const MenuItem& item : menu.items)
      if (item.caption && commandId(item.command) == id) return item.command;
  return Command::None;
}

DrawnControls drawControls(HWND window, const Form& form) {
  DrawnControls drawn;
  // Counts every control, even those that use another id. The ids start at 2001 and stay below the
  // command ids at 3000 while a form has fewer than 1000 controls.
  int id = 2000;
  for (const Control& control : form.controls) {
    HFONT font = fontOf(control.font.face ? control.font : form.font);
    ++id;
    if (control.kind == Kind::Pages) {
      drawPages(window, control, font, drawn);
    } else if (control.kind == Kind::SlotButtons) {
      for (int n = 1; n <= kSlotCount; ++n) {
        const Place p = slotButtonPlace(control, n);
        const wchar_t caption[2] = {static_cast<wchar_t>(slotButtonCaption(n)), 0};
        // BS_RADIOBUTTON does not check itself when clicked; TForm1::pressSlotButton sets the
        // state of all the slot buttons.
        drawn[numberedName(control.name, n)] = ::control(
            window, L"BUTTON", caption, BS_RADIOBUTTON | BS_PUSHLIKE | (n == 1 ? WS_GROUP : 0),
            kSlotButtonId + n, p.left, p.top, p.width, p.height, asciiFont(form.font.pixels));
      }
    } else if (HWND made = drawControl(window, control, font, id)) {
      drawn[control.name] = made;
    }
  }
  return drawn;
}

void layOutDocked(HWND window, const Form& form, const DrawnControls& drawn) {
  RECT client;
  GetClientRect(window, &client);
  int top = 0, bottom = client.bottom;
  for (const Control& control : form.controls)
    if (control.dock == Dock::Top) top += control.place.height;
  // Reversed, so the last one listed lies lowest. In a client area 400 high with 60 taken at the
  // top, bars of 20 and 16 land at 380 and 364, and the filling control gets 60 to 364.
  for (auto it = form.controls.rbegin(); it != form.controls.rend(); ++it) {
    if (it->dock != Dock::Bottom) continue;
    bottom -= it->place.height;
    MoveWindow(drawn.at(it->name), 0, bottom, client.right, it->place.height, TRUE);
  }
  // In a window too low for its bars, bottom can rise above top; the height is then held at 0
  // instead of going negative.
  for (const Control& control : form.controls)
    if (control.dock == Dock::Fill)
      MoveWindow(drawn.at(control.name), 0, top, client.right, bottom > top ? bottom - top : 0,
                 TRUE);
}

HMENU drawMenus(const Form& form, HACCEL* keys) {
  HMENU bar = CreateMenu();
  std::vector<ACCEL> accelerators;
  for (const Menu& described : form.menus) {
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : described.items) {
      if (!item.caption) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      const int id = commandId(item.command);
      std::string caption = item.caption;
      // The menu shows only the first key, set apart by the tab; further keys still work as
      // accelerators with the same id.
      if (item.keys[0]) caption += std::string("\t") + item.keys[0];
      AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), wideOfUtf8(caption).c_str());
      for (const char* key : item.keys)
        if (key) accelerators.push_back(acceleratorOf(key, id));
    }
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                wideOfUtf8(described.caption).c_str());
  }
  *keys = CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
  return bar;
}
