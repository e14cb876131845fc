// SPDX-License-Identifier: LGPL-2.1-or-later
// One input context's composition, free of any input-method framework: the
// typed key, its candidates from the slot dictionaries, the highlighted
// candidate and the page, the Latin and punctuation modes. A frontend (the
// fcitx5 engine, the IBus engine) turns its key events into Composer::Key values with the modifiers
// held, shows preedit() and the current page, and commits what an Outcome
// carries; every rule of typing lives here.
//
// Keys: the printable ASCII bytes (0x21 to 0x7E) build the typed key, at
// most kMaxKey bytes (bytes past it are refused and counted, refused()),
// each put in at the caret. A lower-case letter always starts one or goes
// on with it, a digit (a tone digit) goes on with one; any other byte starts
// one or goes on with it only when some loaded dictionary has a key
// beginning with the result. Else a capital (Shift+letter), punctuation, a
// keypad digit and Tab commit the highlighted candidate (the typed text
// when there is none) and then the capital, the punctuation (full-width
// while that mode is on; Control+period switches it), the digit or
// nothing. Space commits the highlighted candidate, or the typed text and
// a space when there is none; Enter commits the typed text as it is, and
// Escape drops it. A typed key of digits alone is a number, typed as if
// there were no input method unless the user takes one of its candidates:
// commit keys commit it as typed unless a candidate's key equals it or the
// user moved the highlight, and Enter and Tab then go on to the program.
// Left, Right, Home and End move the caret inside the typed key, Backspace
// and Delete take back the byte before or after it, and the candidates
// follow the key so edited. Prev/Next (Up/Down) move the highlight and go
// over page ends; PrevPage/NextPage turn the page; the chooser chord (Alt
// by default) with 1 .. 9, or Select n, commits the n-th candidate of the
// page. A key with Control, Alt or Super (other than those), and Other
// (function keys and the like), commit the typed text and go on to the
// program; a modifier or lock key pressed alone (Control, Num Lock) changes
// nothing. Shift pressed and released with no key between switches to
// Latin typing, where every key is the program's, and back. In a field the
// program marks as secret (a password, a PIN) every key is the program's,
// as the keyboard layout types it, and nothing is composed or recorded.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "ime/dictionaries.h"
#include "ime/imesettings.h"
#include "ime/recentchoices.h"

class Composer {
 public:
  static constexpr size_t kPageSize = ImeSettings::kMaxPageSize;
  static constexpr size_t kMaxKey = 32;

  enum class Key {
    Byte,
    KeypadDigit,  // value '0' .. '9'

    Space,
    Enter,
    Escape,
    Backspace,
    Delete,
    Left,  // the caret, inside the typed key
    Right,
    Home,
    End,
    Tab,
    Prev,  // the highlight

    Next,
    PrevPage,
    NextPage,
    Select,
    Other,
    ShiftPress,    // value 1 for the left Shift, 2 for the right one
    ShiftRelease,  // the same
    Modifier,      // another modifier or lock key pressed: Control, Alt, Num Lock
  };
  // Modifiers held with a key, or'ed.
  enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };

  struct Outcome {
    bool taken = false;        // the key was used: the program does not see it
    bool commit = false;       // text is to be committed (before the key goes on, when not taken)
    std::string text;          // UTF-8 for a candidate, the typed bytes otherwise
    bool modeChanged = false;  // Latin or full-width punctuation switched
  };

  // The settings are read as they change, so they must outlive the composer.
  explicit Composer(Dictionaries& dictionaries, const ImeSettings& settings = defaults(),
                    RecentChoices* recent = nullptr);
  Composer(Dictionaries&, const ImeSettings&&, RecentChoices* = nullptr) = delete;

  // byte for Key::Byte, the page position 1..pageSize() for Key::Select.
  Outcome key(Key key, int value = 0, unsigned modifiers = 0);
  // Commits candidate index (of all), as a click on it does.
  Outcome choose(size_t index);
  // The input method switched off or the focus gone: the composition ends
  // as the settings say (the typed text committed by default).
  Outcome leave();
  // Drops the composition.
  void reset();
  // Whether the focused field is one the program marks as secret; entering
  // one drops the composition.
  void setSecretField(bool secret);
  bool secretField() const { return secret_; }

  bool composing() const { return !typed_.empty(); }
  const std::string& typed() const { return typed_; }
  // The preedit to show and the place of its cursor: at its start, so that
  // a client's candidate window stays where the composition began, until
  // the user moves the caret; then at the caret, where an edit goes.
  const std::string& preedit() const { return typed_; }
  size_t preeditCursor() const { return caretMoved_ ? caret_ : 0; }
  // Where the next byte goes in the typed key, 0 .. typed().size().
  size_t caret() const { return caret_; }
  // Bytes refused since the key filled up (Backspace forgets them).
  size_t refused() const { return refused_; }
  // A line for the frontend to show beside the candidates, UTF-8; "" when
  // there is nothing to say.
  std::string notice() const;
  // The mode in the user's language, as the frameworks show it beside the
  // engine's name: "Latin", "Half-width punctuation", or empty for the
  // usual Chinese mode with full-width punctuation.
  std::string modeLabel() const;
  bool latin() const { return latin_; }
  bool fullWidth() const { return settings_.fullWidth != widthSwitched_; }

  // The candidates found so far (more are fetched as the pages turn).
  const std::vector<Candidate>& candidates() const { return candidates_; }
  size_t cursor() const { return cursor_; }
  size_t pageSize() const;
  size_t pageStart() const { return cursor_ / pageSize() * pageSize(); }
  // Candidates on the current page.
  size_t pageLength() const;
  bool hasPrevPage() const { return pageStart() > 0; }
  bool hasNextPage() const { return pageStart() + pageSize() < candidates_.size(); }
  // The page label of position i (0-based) of a page: "1." .. "9.", narrow,
  // since the chord is the same for all and said once in the README.
  static const char* label(size_t i);

  static const ImeSettings& defaults();

 private:
  Outcome byte(int value);
  Outcome shift(Key key, int side);
  Outcome edit(Key key);
  void extend(char c);
  // Whether the highlighted candidate is what a commit key takes: for a
  // number only one whose key it equals, or one the user moved to.
  bool takesHighlighted() const;
  // Whether the typed key is digits alone.
  bool number() const;
  // The highlighted candidate, or the typed text when it is not taken,
  // with after. A number's key goes on to the program when passes.
  Outcome commitHighlighted(const std::string& after, bool passes = false);
  void search();
  // Makes sure candidates up to count are fetched when there are so many.
  void fetch(size_t count);
  void lookup(size_t count);
  void moveTo(size_t index);
  Outcome commit(std::string text);
  Outcome commitCandidate(size_t index, std::string after = {});
  // The typed text committed before a key goes on to the program.
  Outcome passOn();

  Dictionaries& dictionaries_;
  const ImeSettings& settings_;
  RecentChoices* recent_;
  std::string typed_;
  std::vector<Candidate> candidates_;
  bool more_ = false;  // the last lookup was full: there may be more
  size_t cursor_ = 0;
  bool picked_ = false;  // the user moved the highlight
  size_t caret_ = 0;
  bool caretMoved_ = false;
  size_t refused_ = 0;
  bool secret_ = false;
  bool latin_ = false;
  bool widthSwitched_ = false;  // Control+period pressed an odd number of times
  int shiftDown_ = 0;           // the Shift pressed with no key since, 0 for none
  // Working storage of the recent-first order.
  std::vector<std::tuple<bool, size_t, size_t>> order_;
  std::vector<Candidate> sorted_;
};
