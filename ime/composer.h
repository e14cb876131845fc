// One input context's composition, free of any input-method framework: the
// typed key, its candidates from the slot dictionaries, the highlighted
// candidate and the page. A frontend (fcitx5 today) turns its key events
// into Composer::Key values and shows typed() as preedit and the current
// page as its candidate list.
//
// Keys: the printable ASCII bytes (0x21 to 0x7E) build the typed key, at
// most 32 bytes. A letter always starts one; any other byte starts one only
// when some loaded dictionary has a key beginning with it, else it goes to
// the client. Space commits the highlighted candidate (the typed text when
// there is none), Enter commits the typed text as it is, Escape drops it,
// Backspace takes back its last byte. Prev/Next move the highlight and go
// over page ends; PrevPage/NextPage turn the page. Select n (1..9) commits
// the n-th candidate of the page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ime/dictionaries.h"

class Composer {
 public:
  static constexpr size_t kPageSize = 9;
  static constexpr size_t kMaxKey = 32;

  enum class Key {
    Byte,
    Space,
    Enter,
    Escape,
    Backspace,
    Prev,
    Next,
    PrevPage,
    NextPage,
    Select,
    Other
  };

  struct Outcome {
    bool taken = false;   // the key was used (or swallowed while composing)
    bool commit = false;  // text is to be committed
    std::string text;     // UTF-8 for a candidate, the typed bytes otherwise
  };

  explicit Composer(Dictionaries& dictionaries) : dictionaries_(dictionaries) {}

  // byte for Key::Byte, the page position 1..kPageSize for Key::Select.
  Outcome key(Key key, int value = 0);
  // Commits candidate index (of all), as a click on it does.
  Outcome choose(size_t index);
  // Drops the composition.
  void reset();

  bool composing() const { return !typed_.empty(); }
  const std::string& typed() const { return typed_; }

  // The candidates found so far (more are fetched as the pages turn).
  const std::vector<Candidate>& candidates() const { return candidates_; }
  size_t cursor() const { return cursor_; }
  size_t pageStart() const { return cursor_ / kPageSize * kPageSize; }
  // Candidates on the current page.
  size_t pageLength() const;
  bool hasPrevPage() const { return pageStart() > 0; }
  bool hasNextPage() const { return pageStart() + kPageSize < candidates_.size(); }

 private:
  void search();
  // Makes sure candidates up to count are fetched when there are so many.
  void fetch(size_t count);
  void lookup(size_t count);
  void moveTo(size_t index);
  Outcome commit(std::string text);

  Dictionaries& dictionaries_;
  std::string typed_;
  std::vector<Candidate> candidates_;
  bool more_ = false;  // the last lookup was full: there may be more
  size_t cursor_ = 0;
};
