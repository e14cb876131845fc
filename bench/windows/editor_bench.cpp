// editor_bench_win32 TABLE...: lktv410.exe's windows under Wine, measured as
// bench/editor_bench.cpp measures the Qt ones: switching to the slot that
// holds each table (loaded and painted), and a keystroke in the middle of
// it (typed, counted and painted), best of a few runs. Prints one line per
// measure: "load LINES SECONDS" and "key LINES SECONDS".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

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
  Forms& f = forms();
  f.Form1 = new TForm1;
  f.SCCheh1 = new TSCCheh1;
  f.aboutbox1 = new Taboutbox1;
  f.mmDirtyWarning1 = new TmmDirtyWarning1;
  f.Form1->mmDirtyWarning1 = f.mmDirtyWarning1;
  f.okmes1 = new Tokmes1;
  TForm1& form = *f.Form1;
  ShowWindow(form.hwnd, SW_SHOW);
  UpdateWindow(form.hwnd);
  pump();
  form.FormActivate();
  pump();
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
    const auto middle = SendMessageW(form.mm4indata1, EM_LINEINDEX, lines / 2, 0);
    SendMessageW(form.mm4indata1, EM_SETSEL, middle, middle);
    SendMessageW(form.mm4indata1, EM_SCROLLCARET, 0, 0);
    pump();
    constexpr int kKeys = 60;
    const double keys = best([] {},
                             [&] {
                               for (int i = 0; i < kKeys; ++i) {
                                 SendMessageW(form.mm4indata1, WM_KEYDOWN, 'A', 1);
                                 SendMessageW(form.mm4indata1, WM_CHAR, 'a', 1);
                                 SendMessageW(form.mm4indata1, WM_KEYUP, 'A', 1 | 0xC0000000);
                                 UpdateWindow(form.hwnd);
                                 pump();
                               }
                             });
    std::printf("load %d %.6f\nkey %d %.6f\n", lines, load, lines, keys / kKeys);
    std::fflush(stdout);
    form.SetDirty(false);
  }
  form.SetDirty(false);
  return 0;
}
