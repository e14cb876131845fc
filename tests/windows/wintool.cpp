// SPDX-License-Identifier: LGPL-2.1-or-later
// What the editor's end-to-end test asks of the running windows, as a
// second Windows process: their controls' texts, places and states, and
// the dictionary-changed flag seen through qs32zd.dll.
//
//   wintool texts TITLE        "id<TAB>text" of each control (UTF-8)
//   wintool rects TITLE        "id left top width height" in client pixels
//   wintool centre TITLE ID    the control's centre on the screen: "x y"
//   wintool checked TITLE ID   1 when the button is down, else 0
//   wintool count TITLE        how many visible top-level windows have it
//   wintool owner TITLE        "caption<TAB>button<TAB>button" of the
//                              window's owner, then whether the owner and
//                              the window itself get a taskbar button (1/0)
//   wintool close TITLE        asks the window to close (WM_CLOSE)
//   wintool hold DLL STOP      loads DLL, waits until the file STOP is
//                              there, then prints the flag (ordinal 1)
// Exits 1 when the window or control is not there.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/windows/support.h"

namespace {

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The text itself: GetWindowText of another process's window gives only
// the caption it was made with.
std::wstring textOf(HWND window) {
  const auto length = static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<size_t>(
      SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

struct Search {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK visitTop(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  if (!IsWindowVisible(window) || textOf(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

// A visible top-level window of that title, waiting a few seconds for it.
HWND windowTitled(const wchar_t* title) {
  for (int i = 0; i < 100; ++i) {
    Search search{title, nullptr};
    EnumWindows(visitTop, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  }
  return nullptr;
}

struct Count {
  const wchar_t* title;
  int found;
};

BOOL CALLBACK countTop(HWND window, LPARAM lParam) {
  auto* count = reinterpret_cast<Count*>(lParam);
  if (IsWindowVisible(window) && textOf(window) == count->title) ++count->found;
  return TRUE;
}

BOOL CALLBACK printText(HWND child, LPARAM) {
  std::printf("%d\t%s\n", GetDlgCtrlID(child), utf8(textOf(child)).c_str());
  return TRUE;
}

BOOL CALLBACK printRect(HWND child, LPARAM parent) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, reinterpret_cast<HWND>(parent), reinterpret_cast<POINT*>(&r), 2);
  std::printf("%d %ld %ld %ld %ld\n", GetDlgCtrlID(child), r.left, r.top, r.right - r.left,
              r.bottom - r.top);
  return TRUE;
}

using IsChanged = int(WINAPI*)();

// The taskbar's rule: a visible window gets a button when it is unowned
// and no tool window, or when it asks for one.
bool hasButton(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (!IsWindowVisible(window) || (style & WS_EX_TOOLWINDOW)) return false;
  return (style & WS_EX_APPWINDOW) || !GetWindow(window, GW_OWNER);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring command = argv[1];
  if (command == L"hold") {
    if (argc != 4) return 2;
    HMODULE library = LoadLibraryW(argv[2]);
    if (!library) return 1;
    const auto isChanged = reinterpret_cast<IsChanged>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, MAKEINTRESOURCEA(1))));
    if (!isChanged) return 1;
    while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES) Sleep(100);
    std::printf("%d\n", isChanged());
    return 0;
  }
  if (command == L"count") {
    Count count{argv[2], 0};
    EnumWindows(countTop, reinterpret_cast<LPARAM>(&count));
    std::printf("%d\n", count.found);
    return 0;
  }
  HWND window = windowTitled(argv[2]);
  if (!window) return 1;
  if (command == L"texts") {
    EnumChildWindows(window, printText, 0);
    return 0;
  }
  if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == L"owner") {
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner) return 1;
    std::printf("%s\t%d\t%d\n", utf8(textOf(owner)).c_str(), hasButton(owner) ? 1 : 0,
                hasButton(window) ? 1 : 0);
    return 0;
  }
  if (command == L"rects") {
    EnumChildWindows(window, printRect, reinterpret_cast<LPARAM>(window));
    return 0;
  }
  if (argc != 4) return 2;
  HWND child = GetDlgItem(window, _wtoi(argv[3]));
  if (!child) return 1;
  if (command == L"centre") {
    RECT r;
    GetWindowRect(child, &r);
    std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
  }
  if (command == L"checked") {
    std::printf("%d\n", SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    return 0;
  }
  return 2;
}
