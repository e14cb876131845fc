// The thirty slot dictionaries as the input method holds them: one set for
// every input context of the daemon, kept current by the dictionary-changed
// flag and, at focus-in, by the files' identity.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ime/changeflag.h"
#include "lookup/slotset.h"

class Dictionaries {
 public:
  // Reads the slot dictionaries of installDir (a host path) and binds the
  // flag library.
  explicit Dictionaries(std::string installDir = SlotSet::defaultInstallDir());

  // Before each key: when the flag is raised, lowers it and reloads what
  // changed. Never reads a file otherwise.
  void beforeKey();
  // At focus-in: the flag as before a key; then the files' identity, which
  // also catches a build that raised no flag (no library, zdbuild). Binds the
  // flag library when it came after the start.
  void focusIn();
  // Rereads what changed now.
  void reload();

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

  SlotSet slots_;
  ChangeFlag flag_;
  std::chrono::steady_clock::time_point lastBind_;
  std::array<FileStamp, kLookupSlots> seen_{};
  std::array<std::bitset<128>, kLookupSlots> slotFirst_{};
  std::bitset<128> firstBytes_;
  uint64_t generation_ = 0;
  std::vector<uint32_t> scratch_;
};
