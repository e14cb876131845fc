// SPDX-License-Identifier: LGPL-2.1-or-later
// The thirty slot dictionaries as the input method holds them: one set for
// every input context of the daemon, kept current by the dictionary-changed
// flag and, at focus-in, by the files' identity.
//
// Inside the daemon (Loading::InBackground) the files are looked at, read
// and indexed on a thread of their own, several dictionaries at a time, and
// swapped in between keys: a key never waits for a load longer than
// kKeyWait after the load began, and meanwhile gets the dictionaries that
// are in (the old content of a slot being reread). What a swap replaced is
// freed on that thread too, and the freed memory given back to the system.
// A load that fails there (memory running out on any of its threads) changes
// nothing: the dictionaries in stay, the log says so, and the next look
// tries again.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ime/changeflag.h"
#include "ime/imelog.h"
#include "lookup/slotset.h"

class Dictionaries {
 public:
  enum class Loading { Now, InBackground };
  static constexpr std::chrono::milliseconds kKeyWait{10};

  // Reads the slot dictionaries of installDir (a host path), at once or on
  // the loading thread, and maps the flag.
  explicit Dictionaries(std::string installDir = SlotSet::defaultInstallDir(),
                        Loading loading = Loading::Now);
  ~Dictionaries();
  Dictionaries(const Dictionaries&) = delete;
  Dictionaries& operator=(const Dictionaries&) = delete;

  // Before each key: takes in a finished load; when the flag is raised,
  // lowers it and has what changed reread. Never reads a file otherwise.
  void beforeKey();
  // At focus-in: the flag as before a key; then the files' identity, which
  // also catches a build that raised no flag (an editor without the library,
  // a file copied in). Maps the flag when it could not be shared at the
  // start.
  void focusIn();
  // Has what changed reread (now, or on the loading thread).
  void reload();
  // Waits until no load is in progress or due and the last is taken in,
  // for at most budget; returns whether it came to that.
  bool settle(std::chrono::milliseconds budget = std::chrono::hours(1));

  SlotSet& slots() { return slots_; }
  const ChangeFlag& flag() const { return flag_; }
  // Whether a key of some loaded dictionary begins with the byte c.
  bool beginsSomeKey(unsigned char c) const { return c < 128 && firstBytes_.test(c); }
  // Whether a key of some loaded dictionary matches typed or begins with it.
  bool someKeyBeginsWith(std::string_view typed);
  // Counts the reloads that changed something.
  uint64_t generation() const { return generation_; }

 private:
  void noteFirstBytes();
  // Logs, once (imelog.h), the slot files that are there but went bad since
  // the last call.
  void reportProblems();
  void takeIn(std::vector<SlotUpdate> updates);
  // Background: takes a finished load in and starts one that is due.
  void takeFinished();
  void loader();

  SlotSet slots_;
  ChangeFlag flag_;
  std::vector<std::string> reported_;  // the slot problems logged, still there
  std::chrono::steady_clock::time_point lastBind_;
  std::bitset<128> firstBytes_;
  uint64_t generation_ = 0;
  std::vector<EntryPlace> scratch_;

  // The loading thread's side, under mutex_.
  const bool background_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;       // a load is wanted once the one in progress is in
  bool asked_ = false;     // the loader is to look, against seen_
  bool running_ = false;   // the loader is looking
  bool finished_ = false;  // updates_ holds a finished load
  bool stop_ = false;
  std::chrono::steady_clock::time_point started_;
  std::vector<SlotSeen> seen_;
  std::vector<SlotUpdate> updates_;
  bool failed_ = false;  // the finished load brought nothing in
  std::string failure_;  // why, when there was room to say
  std::vector<Dictionary> garbage_;
  std::thread thread_;
};
