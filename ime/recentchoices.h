// SPDX-License-Identifier: LGPL-2.1-or-later
// The candidates a user chose, most recent first, for the candidate order
// "most recently chosen first": one list per user, shared by every input
// context, kept in a small file between runs.
//
// The file holds one choice a line, the stored key, a tab and the output
// (Big5 bytes as in the dictionary), most recent first, at most kMaxChoices
// lines. It is read once and written whole through the replace routine on
// a thread of its own, so a slow disk never holds up typing. Both engines
// may keep it at once: a write, under a lock on recent-choices.lock beside
// it, puts the choices made here since the last one on top of what the
// file holds then, so none made in either is lost. A link at its place is
// replaced by a file of its own, never written through.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ime/imelog.h"

class RecentChoices {
 public:
  static constexpr size_t kMaxChoices = 256;

  // The file of the user's data folder: $XDG_DATA_HOME/qisong/recent-choices.
  static std::string defaultPath();

  // Reads path (a host path; "" keeps the list in memory only). A missing
  // or unreadable file is an empty list; lines that are no choice are left out.
  explicit RecentChoices(std::string path = defaultPath());
  // Writes what is still to be written.
  ~RecentChoices();
  RecentChoices(const RecentChoices&) = delete;
  RecentChoices& operator=(const RecentChoices&) = delete;

  // Puts the choice first (once in the list) and has the file written; the
  // list then also takes in what another writer added to the file.
  void note(std::string_view key, std::string_view big5);
  // The place of a choice in the list, 0 for the most recent; kMaxChoices
  // for one not in it.
  size_t rank(std::string_view key, std::string_view big5) const;
  size_t size() const { return choices_.size(); }
  // Waits until the file holds the list as it is now (for tests).
  void flush();

 private:
  void writer();

  std::string path_;
  std::vector<std::string> choices_;  // key, tab, output
  std::mutex mutex_;
  std::condition_variable wake_;
  // Under mutex_: the choices made since the writer last took them, most
  // recent first, and the list it last wrote.
  std::vector<std::string> unsaved_;
  // The choices the writer is writing now: not in written_ yet, no longer
  // in unsaved_.
  std::vector<std::string> inFlight_;
  std::vector<std::string> written_;
  bool hasWritten_ = false;
  bool writing_ = false;
  bool stop_ = false;
  LogOnce writeFailure_;  // the writer's own
  std::thread thread_;
};
