// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the core reports a failure it handles and goes on from (a
// dictionary it cannot read, a file it cannot write, a settings file it
// refuses): one line naming the file and the reason, given to the frontend's
// log (fcitx5's category, GLib's log domain). A line never carries what the
// user typed.
#pragma once

#include <string>
#include <string_view>

// The frontend's log; nullptr (the default) writes to standard error. Any
// thread may log, so the sink must be safe to call from any.
using ImeLogSink = void (*)(std::string_view line);
void setImeLogSink(ImeLogSink sink);
void imeLog(std::string_view line);

// Says a failure once while it lasts, not at every key or look at the file:
// a line that is not the last one said goes out; clear() once things are
// well again, so that the same failure coming back is said again. One
// object per failure point, used from one thread.
class LogOnce {
 public:
  void say(const std::string& line);
  void clear() { last_.clear(); }

 private:
  std::string last_;
};
