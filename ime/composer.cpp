// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/composer.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "ime/i18n.h"
#include "ime/punctuation.h"

namespace {

// Turns key events into Outcomes while keeping a typed key, its candidates and a highlighted index
// in step. key() first sorts out secret fields, Shift taps and Latin mode, then sends printable
// bytes to byte() and editing keys to edit(). A typed key that changed and is not empty is looked
// up again through search(), which refills candidates_. Moving the highlight goes through
// moveTo(), which fetches further candidates before it checks the index. Text leaves through
// commit(), which also clears the composition.
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// With the "most recently chosen" order, the recent ones are looked for
// among this many candidates (ten full pages and one more); beyond them the
// tables' order holds.
constexpr size_t kRecentPages = 10;
constexpr size_t kRecentWindow = kRecentPages * ImeSettings::kMaxPageSize + 1;

}  // namespace

const ImeSettings& Composer::defaults() {
  static const ImeSettings settings;
  return settings;
}

Composer::Composer(Dictionaries& dictionaries, const ImeSettings& settings, RecentChoices* recent)
    : dictionaries_(dictionaries), settings_(settings), recent_(recent) {}

const char* Composer::label(size_t i) {
  static const char* const kLabels[kPageSize] = {"1.", "2.", "3.", "4.", "5.",
                                                 "6.", "7.", "8.", "9."};
  return i < kPageSize ? kLabels[i] : "";
}

size_t Composer::pageSize() const {
  // The lower bound of 1 matters as much as the upper one: pageStart(), lookup() and moveTo()
  // divide by this.
  return std::clamp<size_t>(settings_.pageSize, 1, ImeSettings::kMaxPageSize);
}

size_t Composer::pageLength() const {
  // With 12 candidates, 5 to a page and the cursor at 11, the page starts at 10 and holds 2. With
  // no candidates the length is 0.
  const size_t start = pageStart();
  return start >= candidates_.size() ? 0 : std::min(pageSize(), candidates_.size() - start);
}

std::string Composer::notice() const {
  if (refused_ == 0) return {};
  // The numbers go into the translated text by hand: a catalogue's text is
  // never a printf format.
  std::string text = translated("A key holds at most %1 bytes; %2 more were not taken");
  // A translation that lacks one of the marks simply goes without that number.
  for (const auto& [mark, number] : {std::pair{"%1", kMaxKey}, std::pair{"%2", refused_}})
    if (const size_t at = text.find(mark); at != std::string::npos)
      text.replace(at, 2, std::to_string(number));
  return text;
}

std::string Composer::modeLabel() const {
  if (latin()) return translated(i18nMark("Latin"));
  return fullWidth() ? std::string() : translated(i18nMark("Half-width punctuation"));
}

void Composer::setSecretField(bool secret) {
  // Only the step into a secret field drops the composition; the Latin and punctuation modes
  // outlast the visit.
  if (secret && !secret_) reset();
  secret_ = secret;
}

Composer::Outcome Composer::key(Key key, int value, unsigned modifiers) {
  if (secret_) return {};
  if (key == Key::ShiftPress || key == Key::ShiftRelease) return shift(key, value);
  // Must come before the return below: a Modifier press, or a key typed in Latin mode, also breaks
  // a Shift tap. Otherwise Shift+A would switch modes when Shift is released.
  shiftDown_ = 0;
  if (latin_ || key == Key::Modifier) return {};
  // Shift is left out, so that capitals and shifted punctuation still reach byte().
  const unsigned held = modifiers & (kControl | kAlt | kSuper);
  if (key == Key::KeypadDigit && !held) {
    if (!composing()) return {};
    return commitHighlighted(std::string(1, static_cast<char>(value)));
  }
  if (key == Key::Byte || key == Key::KeypadDigit) {
    const unsigned chord = settings_.chooser == ImeSettings::Chooser::Control ? kControl : kAlt;
    if (held == chord && value >= '1' && value <= '9') {
      if (!composing()) return {};
      // Rewritten as Select, the chord goes on to the switch below: '3' becomes position 3 of the
      // current page.
      key = Key::Select;
      value -= '0';
    } else if (held == kControl && value == '.') {
      widthSwitched_ = !widthSwitched_;
      Outcome outcome;
      outcome.taken = true;
      outcome.modeChanged = true;
      return outcome;
    } else if (held) {
      return passOn();
    } else {
      return byte(value);
    }
  } else if (held || key == Key::Other) {
    return passOn();
  }
  if (!composing()) return {};

  Outcome taken;
  taken.taken = true;
  switch (key) {
    case Key::Space:
      if (takesHighlighted()) return commitCandidate(cursor_);
      return commit(typed_ + ' ');
    case Key::Tab: return commitHighlighted({}, true);
    case Key::Enter: return number() ? passOn() : commit(typed_);
    case Key::Escape: reset(); return taken;
    case Key::Backspace:
    case Key::Delete:
    case Key::Left:
    case Key::Right:
    case Key::Home:
    case Key::End: return edit(key);
    case Key::Prev:
      if (cursor_ > 0) moveTo(cursor_ - 1);
      return taken;
    case Key::Next: moveTo(cursor_ + 1); return taken;
    case Key::PrevPage:
      if (hasPrevPage()) moveTo(cursor_ - pageSize());
      return taken;
    case Key::NextPage:
      // Asks for the next page and one candidate past it, so hasNextPage() is right both before
      // and after the move. On a short last page the highlight stops at the last candidate: with
      // 12 candidates, 5 to a page, cursor 8 goes to 11, not 13.
      fetch(pageStart() + 2 * pageSize());
      if (hasNextPage()) moveTo(std::min(cursor_ + pageSize(), candidates_.size() - 1));
      return taken;
    case Key::Select:
      if (value >= 1 && static_cast<size_t>(value) <= pageLength())
        return choose(pageStart() + static_cast<size_t>(value) - 1);
      return taken;
    default: return taken;
  }
}

Composer::Outcome Composer::byte(int value) {
  if (value < 0x21 || value > 0x7E) return passOn();
  const char c = static_cast<char>(value);
  bool extends;
  if (isLower(value))
    extends = true;
  else if (!composing())
    extends = dictionaries_.beginsSomeKey(static_cast<unsigned char>(value));
  else if (isDigit(value))
    extends = true;
  else  // no key is longer than kMaxKey: a full key goes on with none
    extends = typed_.size() < kMaxKey &&
              dictionaries_.someKeyBeginsWith(std::string(typed_).insert(caret_, 1, c));
  if (extends) {
    Outcome taken;
    taken.taken = true;
    // Letters and digits get here even when the key is full. They are still taken, so that they
    // don't land in the program in the middle of a composition, and only counted.
    if (typed_.size() < kMaxKey)
      extend(c);
    else
      ++refused_;
    return taken;
  }
  // Not part of a key: a capital is typed as it is, punctuation ends the
  // composition with the highlighted candidate and follows it.
  const char* wide = fullWidth() ? fullWidthPunctuation(c) : nullptr;
  if (!composing()) {
    if (!wide) return {};
    return commit(wide);
  }
  return commitHighlighted(wide ? std::string(wide) : std::string(1, c));
}

Composer::Outcome Composer::edit(Key key) {
  Outcome taken;
  taken.taken = true;
  switch (key) {
    case Key::Left:
      if (caret_ > 0) --caret_;
      break;
    case Key::Right:
      if (caret_ < typed_.size()) ++caret_;
      break;
    case Key::Home: caret_ = 0; break;
    case Key::End: caret_ = typed_.size(); break;
    default: {
      // Backspace takes the byte before the caret, Delete the one after it.
      const bool before = key == Key::Backspace;
      if (before ? caret_ == 0 : caret_ == typed_.size()) return taken;
      if (before) --caret_;
      typed_.erase(caret_, 1);
      // There is room again, so the notice about refused bytes no longer holds.
      refused_ = 0;
      if (composing())
        search();
      else
        reset();
      return taken;
    }
  }
  caretMoved_ = true;
  return taken;
}

// True for an empty key as well, so callers make sure that composing() holds first.
bool Composer::number() const { return std::all_of(typed_.begin(), typed_.end(), isDigit); }

bool Composer::takesHighlighted() const {
  if (cursor_ >= candidates_.size()) return false;
  // For the typed number "12", a candidate whose key is longer is a completion and is passed over
  // until the user moves the highlight; one whose key is "12" itself is taken at once.
  return picked_ || !number() || !candidates_[cursor_].completion;
}

Composer::Outcome Composer::commitHighlighted(const std::string& after, bool passes) {
  if (takesHighlighted()) return commitCandidate(cursor_, after);
  if (passes && number()) return passOn();
  return commit(typed_ + after);
}

Composer::Outcome Composer::shift(Key key, int side) {
  using L = ImeSettings::LatinKey;
  const L which = settings_.latinKey;
  // The side is 1 for left and 2 for right, as in shiftDown_, where 0 means that no tap is under
  // way.
  const bool counts = which == L::EitherShift || (which == L::LeftShift && side == 1) ||
                      (which == L::RightShift && side == 2);
  if (key == Key::ShiftPress) {
    shiftDown_ = counts ? side : 0;
    return {};
  }
  // The release must be of the Shift pressed last: left down, right down, left up is no tap, and
  // the line below also ends the right one's chance.
  const bool tap = counts && shiftDown_ == side;
  shiftDown_ = 0;
  if (!tap) return {};
  // The typed text goes with the mode it was typed in.
  Outcome outcome;
  if (composing()) outcome = passOn();
  latin_ = !latin_;
  outcome.modeChanged = true;
  return outcome;
}

void Composer::extend(char c) {
  typed_.insert(caret_, 1, c);
  ++caret_;
  search();
}

Composer::Outcome Composer::choose(size_t index) {
  if (index >= candidates_.size()) return {};
  return commitCandidate(index);
}

Composer::Outcome Composer::leave() {
  Outcome outcome;
  if (!composing()) return outcome;
  switch (settings_.onLeave) {
    case ImeSettings::OnLeave::Typed: outcome = commit(typed_); break;
    case ImeSettings::OnLeave::Highlighted: outcome = commitHighlighted({}); break;
    case ImeSettings::OnLeave::Nothing: reset(); break;
  }
  // No key is involved here, so the flag that commit() sets is taken back; commit and text stay
  // for the frontend to act on.
  outcome.taken = false;
  return outcome;
}

void Composer::reset() {
  typed_.clear();
  candidates_.clear();
  more_ = false;
  cursor_ = 0;
  picked_ = false;
  caret_ = 0;
  caretMoved_ = false;
  refused_ = 0;
}

void Composer::search() {
  cursor_ = 0;
  picked_ = false;
  lookup(pageSize());
}

void Composer::fetch(size_t count) {
  // Does nothing once a lookup came back short of its limit. The test is <= because one candidate
  // beyond count must be there to show that another page follows.
  if (more_ && candidates_.size() <= count) lookup(count);
}

// One more than whole pages is asked for, so that the last page shown knows
// whether another follows. The vector's strings are reused from key to key.
void Composer::lookup(size_t count) {
  const bool recent = settings_.order == ImeSettings::Order::Recent && recent_ && recent_->size();
  // The whole window is fetched from the first lookup on, so that a later fetch doesn't pull a
  // recent choice onto a page already shown.
  if (recent) count = std::max(count, kRecentWindow - 1);
  // Rounds up to whole pages and adds one: at 5 to a page, a count of 7 gives a limit of 11.
  const size_t limit = (count + pageSize() - 1) / pageSize() * pageSize() + 1;
  dictionaries_.slots().lookup(typed_, limit, true, candidates_);
  more_ = candidates_.size() == limit;
  if (recent) {
    // Matches stay before completions; within each the recent ones lead.
    const size_t n = std::min(candidates_.size(), kRecentWindow);
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const Candidate& c = candidates_[i];
      // Sorts by false before true, then by lower rank; the index comes last, so equal ranks keep
      // the order of the tables.
      order_[i] = {c.completion, recent_->rank(c.key, c.big5), i};
    }
    std::stable_sort(order_.begin(), order_.end());
    sorted_.resize(n);
    // Swapping out and back moves the strings without copying them. Each index occurs once in
    // order_, so no candidate is lost, and those past n keep their places.
    for (size_t i = 0; i < n; ++i) std::swap(sorted_[i], candidates_[std::get<2>(order_[i])]);
    for (size_t i = 0; i < n; ++i) std::swap(sorted_[i], candidates_[i]);
  }
  if (cursor_ >= candidates_.size()) cursor_ = 0;
}

// Fetches to the end of the page that holds index before testing it. Past the last candidate the
// highlight stays put, yet it counts as picked, so a number then commits that candidate.
void Composer::moveTo(size_t index) {
  fetch(index / pageSize() * pageSize() + pageSize());
  if (index < candidates_.size()) cursor_ = index;
  picked_ = true;
}

// Takes the text by value because callers pass typed_, which reset() clears before the outcome is
// returned.
Composer::Outcome Composer::commit(std::string text) {
  Outcome outcome;
  outcome.taken = true;
  outcome.commit = true;
  outcome.text = std::move(text);
  reset();
  return outcome;
}

Composer::Outcome Composer::commitCandidate(size_t index, std::string after) {
  // A reference into candidates_, which commit() empties: the choice is noted and the joined text
  // built before that. The index is not checked here; callers have done so.
  const Candidate& chosen = candidates_[index];
  // Kept only for a user who asked for that order: it is a record of typing.
  if (recent_ && settings_.order == ImeSettings::Order::Recent)
    recent_->note(chosen.key, chosen.big5);
  return commit(chosen.utf8 + after);
}

// With nothing typed, the outcome is empty and the key simply goes to the program.
Composer::Outcome Composer::passOn() {
  Outcome outcome;
  if (composing()) outcome = commit(typed_);
  outcome.taken = false;
  return outcome;
}
