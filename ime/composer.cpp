#include "ime/composer.h"

namespace {

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

size_t Composer::pageLength() const {
  const size_t start = pageStart();
  return start >= candidates_.size() ? 0 : std::min(kPageSize, candidates_.size() - start);
}

Composer::Outcome Composer::key(Key key, int value) {
  if (!composing()) {
    if (key != Key::Byte || value < 0x21 || value > 0x7E) return {};
    if (!isLetter(value) && !dictionaries_.beginsSomeKey(static_cast<unsigned char>(value)))
      return {};
  }
  Outcome taken;
  taken.taken = true;
  switch (key) {
    case Key::Byte:
      // Beyond the longest key, or outside the key bytes, a byte is swallowed.
      if (value >= 0x21 && value <= 0x7E && typed_.size() < kMaxKey) {
        typed_ += static_cast<char>(value);
        search();
      }
      return taken;
    case Key::Space:
      if (cursor_ < candidates_.size()) return commit(candidates_[cursor_].utf8);
      return commit(typed_);
    case Key::Enter: return commit(typed_);
    case Key::Escape: reset(); return taken;
    case Key::Backspace:
      typed_.pop_back();
      if (composing())
        search();
      else
        reset();
      return taken;
    case Key::Prev:
      if (cursor_ > 0) moveTo(cursor_ - 1);
      return taken;
    case Key::Next: moveTo(cursor_ + 1); return taken;
    case Key::PrevPage:
      if (hasPrevPage()) moveTo(cursor_ - kPageSize);
      return taken;
    case Key::NextPage:
      fetch(pageStart() + 2 * kPageSize);
      if (hasNextPage()) moveTo(std::min(cursor_ + kPageSize, candidates_.size() - 1));
      return taken;
    case Key::Select:
      if (value >= 1 && static_cast<size_t>(value) <= pageLength())
        return choose(pageStart() + static_cast<size_t>(value) - 1);
      return taken;
    case Key::Other: return taken;
  }
  return taken;
}

Composer::Outcome Composer::choose(size_t index) {
  if (index >= candidates_.size()) return {};
  return commit(candidates_[index].utf8);
}

void Composer::reset() {
  typed_.clear();
  candidates_.clear();
  more_ = false;
  cursor_ = 0;
}

void Composer::search() {
  cursor_ = 0;
  lookup(kPageSize);
}

void Composer::fetch(size_t count) {
  if (more_ && candidates_.size() <= count) lookup(count);
}

// One more than whole pages is asked for, so that the last page shown knows
// whether another follows. The vector's strings are reused from key to key.
void Composer::lookup(size_t count) {
  const size_t limit = (count + kPageSize - 1) / kPageSize * kPageSize + 1;
  dictionaries_.slots().lookup(typed_, limit, true, candidates_);
  more_ = candidates_.size() == limit;
  if (cursor_ >= candidates_.size()) cursor_ = 0;
}

void Composer::moveTo(size_t index) {
  fetch(index / kPageSize * kPageSize + kPageSize);
  if (index < candidates_.size()) cursor_ = index;
}

Composer::Outcome Composer::commit(std::string text) {
  Outcome outcome;
  outcome.taken = true;
  outcome.commit = true;
  outcome.text = std::move(text);
  reset();
  return outcome;
}
