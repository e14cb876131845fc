// SPDX-License-Identifier: LGPL-2.1-or-later
// editor_bench_win32 TABLE...: lktv410.exe's windows under Wine, measured as
// bench/editor_bench.cpp measures the Qt ones: switching to the slot that
// holds each table (loaded and painted), and a keystroke in the middle of
// it (typed, counted and painted), best of a few runs. Prints one line per
// measure: "load LINES SECONDS PEER" and "key LINES SECONDS PEER", the peer
// being the system's own EDIT control alone, in a window of the same size
// and font, given the same text (SetWindowTextW) and the same keys.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "editor/core/memotext.h"
#include "editor/win32/big5w.h"
#include "editor/win32/forms.h"

namespace {

double now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

double best(const std::function<void()>& before, const std::function<void()>& measured) {
  double fastest = 1e9;
  for (int run = 0; run < 5; ++run) {
    before();
    const double start = now();
    measured();
    fastest = std::min(fastest, now() - start);
  }
  return fastest;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  createForms();
  TForm1& form = *forms().Form1;
  ShowWindow(form.hwnd, SW_SHOW);
  UpdateWindow(form.hwnd);
  pump();
  form.FormActivate();
  pump();
  // The peer: a bare multiline EDIT control of the memo's styles and font.
  RECT memoRect;
  GetWindowRect(form.mm4indata1, &memoRect);
  HWND bare =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                      WS_POPUP | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                          ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL,
                      600, 0, memoRect.right - memoRect.left, memoRect.bottom - memoRect.top,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(bare, WM_SETFONT, SendMessageW(form.mm4indata1, WM_GETFONT, 0, 0), FALSE);
  SendMessageW(bare, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  const auto typeInto = [](HWND window, HWND edit) {
    constexpr int kKeys = 60;
    return best([] {},
                [&] {
                  for (int i = 0; i < kKeys; ++i) {
                    SendMessageW(edit, WM_KEYDOWN, 'A', 1);
                    SendMessageW(edit, WM_CHAR, 'a', 1);
                    SendMessageW(edit, WM_KEYUP, 'A', 1 | 0xC0000000);
                    UpdateWindow(window);
                    pump();
                  }
                }) /
           kKeys;
  };
  const auto toMiddle = [](HWND edit) {
    const auto lines = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    const auto middle = SendMessageW(edit, EM_LINEINDEX, lines / 2, 0);
    SendMessageW(edit, EM_SETSEL, middle, middle);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    pump();
  };

  for (int t = 1; t < argc; ++t) {
    const int slot = t + 1;
    const std::wstring data = L"C:\\qisong\\lkt-qs" + std::to_wstring(slot % 10) + L".txt";
    if (!CopyFileW(argv[t], data.c_str(), FALSE)) return 1;
    const double load = best(
        [&] {
          form.SetDirty(false);
          form.SelectSlot(1);
          pump();
        },
        [&] {
          form.SelectSlot(slot);
          UpdateWindow(form.hwnd);
          pump();
        });
    const int lines = static_cast<int>(SendMessageW(form.mm4indata1, EM_GETLINECOUNT, 0, 0));
    toMiddle(form.mm4indata1);
    const double key = typeInto(form.hwnd, form.mm4indata1);

    // The same file's text into the bare control.
    std::string bytes;
    if (FILE* in = _wfopen(argv[t], L"rb")) {
      char buffer[65536];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
      std::fclose(in);
    }
    const std::wstring text = wideOfBig5(withCrLf(bytes));
    const double bareLoad = best([&] { SetWindowTextW(bare, L""); },
                                 [&] {
                                   SetWindowTextW(bare, text.c_str());
                                   UpdateWindow(bare);
                                   pump();
                                 });
    toMiddle(bare);
    const double bareKey = typeInto(bare, bare);
    std::printf("load %d %.6f %.6f\nkey %d %.6f %.6f\n", lines, load, bareLoad, lines, key,
                bareKey);
    std::fflush(stdout);
    form.SetDirty(false);
  }
  form.SetDirty(false);
  return 0;
}
