// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/imelog.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<ImeLogSink> sink{nullptr};

}  // namespace

void setImeLogSink(ImeLogSink s) { sink.store(s); }

void imeLog(std::string_view line) {
  // One load into s, so the pointer tested is the pointer called even if another thread changes
  // sink in between.
  if (ImeLogSink s = sink.load()) {
    s(line);
    return;
  }
  // The length bounds the output, since a string_view need not end in a null.
  std::fprintf(stderr, "qisong: %.*s\n", static_cast<int>(line.size()), line.data());
}

void LogOnce::say(const std::string& line) {
  if (line == last_) return;
  last_ = line;
  imeLog(line);
}
