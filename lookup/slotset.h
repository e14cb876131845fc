// SPDX-License-Identifier: LGPL-2.1-or-later
// The thirty slot dictionaries of the install directory as one candidate
// set, for the input method.
//
// Candidates come in this order: the entries whose key matches the typed key
// (see lookup/dictionary.h), slot 1 to 30 and in file order within a slot;
// then, when asked for, the completions (keys that begin with the typed
// key) in the same order. An output already offered for the typed key is
// not offered again, and an output with a byte that does not decode as Big5
// is never offered.
//
// Slot 10 (lkt-qs0.zd) is where a new user's first start puts the phrase
// pack. Until the install directory has a file of that name (a user who
// never started the editor, or whose build of it failed), the pack's
// system dictionary, built with the package, stands in its place: the pack
// types from the first login, and once the user's own slot 10 is there
// (including the pack or not) the system's is read no more, so no phrase
// comes twice and no file of the user's is replaced.
//
// Typical use, in the engine:
//
//   SlotSet slots;                        // reads the thirty dictionaries
//   std::vector<Candidate> list;          // kept, so its strings are reused
//   slots.lookup(typed, 9, true, list);   // on every key press
//   if (flag.takeRaised()) slots.refresh();  // after a build (ime/changeflag.h)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "layout/slotnames.h"
#include "lookup/dictionary.h"

constexpr int kLookupSlots = kSlotCount;
// The slot that a new user's first start makes include the phrase pack.
constexpr int kPackSlot = 10;

struct Candidate {
  std::string key;          // the stored key, bytes as in the dictionary
  std::string big5;         // the output, Big5 bytes as stored
  std::string utf8;         // the output decoded
  int slot = 0;             // 1..30; for a dictionary of its own, the number it was given
  bool completion = false;  // false: the key matches; true: it only begins with the typed key
};

// An entry that matched but gave no candidate, for explaining lookups.
struct Dropped {
  std::string key;
  std::string big5;
  int slot = 0;
  bool completion = false;
  std::string reason;
};

// A slot dictionary that could not be used.
struct SlotProblem {
  int slot = 0;
  std::string path;  // host path
  std::string reason;
  bool missing = false;  // no file of that name (a slot never built)
};

// One dictionary with the slot number its candidates carry.
struct Source {
  const Dictionary* dictionary;
  int slot;
};

// Gathers candidates from dictionaries taken in the order given; keeps its
// working storage from call to call.
class CandidateFinder {
 public:
  // Fills out (resized; its elements' strings are reused) with at most limit
  // candidates, in candidate order, exact matches first, completions after
  // them only when withCompletions. Each entry that matched but was not
  // offered is appended to *dropped when given (never on the key path).
  // Returns out.size().
  size_t find(const Source* sources, size_t count, std::string_view typed, size_t limit,
              bool withCompletions, std::vector<Candidate>& out,
              std::vector<Dropped>* dropped = nullptr);

 private:
  std::vector<EntryPlace> entries_;
  std::vector<Candidate> spare_;
  std::vector<std::string_view> offered_;
  std::unordered_set<std::string_view> seen_;
  std::string utf8_;
};

// What a look at one slot's file found, made without touching a SlotSet so
// that it can be made on any thread and applied later (SlotSet::apply).
struct SlotUpdate {
  int slot = 0;
  FileStamp stamp;  // zero when there is no file
  bool missing = false;
  std::string problem;
  std::string path;       // the file looked at: the slot's, or the pack's in its place
  bool read = false;      // the file was read: dictionary holds its content
  Dictionary dictionary;  // empty when the file was unusable
};

// What a SlotSet knew of a slot when it was last looked at.
struct SlotSeen {
  FileStamp stamp;
  bool looked = false;
  bool loaded = false;  // a dictionary is in
  std::string problem;
};

class SlotSet {
 public:
  // The host path of the install directory, C:\qisong on the system drive.
  static std::string defaultInstallDir();
  // The host path of slot n's dictionary (lkt-qs1.zd .. lkt-ib0.zd) in dir.
  static std::string slotPath(const std::string& dir, int slot);
  // The phrase pack's system dictionary, which stands for slot kPackSlot
  // while the install directory has no file of that slot:
  // $QISONG_PACK_DICTIONARY when set (empty: none), else where this build
  // installs it. Empty when there is none.
  static std::string packDictionary();

  // Reads every slot dictionary of installDir (a host path) at once, or,
  // with read false, none yet (apply brings them in).
  explicit SlotSet(std::string installDir = defaultInstallDir(), bool read = true);
  SlotSet(const SlotSet&) = delete;
  SlotSet& operator=(const SlotSet&) = delete;

  // Looks at each slot's file again and rereads only those whose identity
  // (device, inode, size, modification time) changed: a file replaced by a
  // build is read anew, one that is gone or malformed drops out with a
  // reason and the others stay. Returns true when any slot's content changed.
  bool refresh();

  // refresh() in two halves. survey looks at the files of dir against what
  // was seen (one per slot, 1..30) and reads those that changed, up to
  // threads at a time; it touches no SlotSet and may run on any thread. A
  // failure on any of its threads (memory running out) is thrown here,
  // after every thread has stopped.
  // apply puts its findings in, moving each dictionary it replaces into
  // *replaced when given (so that it can be freed elsewhere); it returns
  // whether anything changed.
  static std::vector<SlotUpdate> survey(const std::string& dir, const std::vector<SlotSeen>& seen,
                                        unsigned threads = 1);
  std::vector<SlotSeen> seen() const;
  bool apply(std::vector<SlotUpdate> updates, std::vector<Dictionary>* replaced = nullptr);

  // Candidates for typed, as CandidateFinder::find over slots 1..30.
  size_t lookup(std::string_view typed, size_t limit, bool withCompletions,
                std::vector<Candidate>& out, std::vector<Dropped>* dropped = nullptr);

  const std::string& installDir() const { return dir_; }
  // Slot n's dictionary (1..30); empty when it is not loaded.
  const Dictionary& dictionary(int slot) const;
  // The slots that could not be used, in slot order, with the reason; a
  // missing file is listed with missing set.
  const std::vector<SlotProblem>& problems() const { return problems_; }
  // Bytes of memory the dictionaries hold.
  size_t memoryBytes() const;

 private:
  struct Slot {
    Dictionary dictionary;
    FileStamp stamp;      // of the file last looked at
    bool looked = false;  // stamp is valid
    std::string path;     // of that file
    std::string problem;
    bool missing = false;
  };

  std::string dir_;
  std::vector<Slot> slots_;
  std::vector<Source> sources_;  // the loaded slots, in slot order
  std::vector<SlotProblem> problems_;
  CandidateFinder finder_;
};
