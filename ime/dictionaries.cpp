#include "ime/dictionaries.h"

Dictionaries::Dictionaries(std::string installDir)
    : slots_(std::move(installDir)), lastBind_(std::chrono::steady_clock::now()) {
  noteFirstBytes();
}

void Dictionaries::beforeKey() {
  if (flag_.takeRaised()) reload();
}

void Dictionaries::focusIn() {
  // A missing library is looked for again now and then, not at every focus
  // change: the search walks several directories.
  const auto now = std::chrono::steady_clock::now();
  if (!flag_.bound() && now - lastBind_ > std::chrono::seconds(2)) {
    lastBind_ = now;
    flag_.bind();
  }
  flag_.takeRaised();
  reload();
}

void Dictionaries::reload() {
  if (!slots_.refresh()) return;
  ++generation_;
  noteFirstBytes();
}

// The first bytes of each slot's keys, computed again only for the slots
// whose file was read anew.
void Dictionaries::noteFirstBytes() {
  firstBytes_.reset();
  for (int n = 1; n <= kLookupSlots; ++n) {
    const Dictionary& dictionary = slots_.dictionary(n);
    std::bitset<128>& first = slotFirst_[n - 1];
    if (!(dictionary.stamp() == seen_[n - 1]) || dictionary.empty()) {
      first.reset();
      for (uint32_t i = 0; i < dictionary.size(); ++i) {
        const auto c = static_cast<unsigned char>(dictionary.key(i).front());
        if (c < 128) first.set(c);
      }
      seen_[n - 1] = dictionary.stamp();
    }
    firstBytes_ |= first;
  }
}

bool Dictionaries::someKeyBeginsWith(std::string_view typed) {
  for (int n = 1; n <= kLookupSlots; ++n) {
    const Dictionary& dictionary = slots_.dictionary(n);
    if (dictionary.empty()) continue;
    scratch_.clear();
    dictionary.exact(typed, scratch_);
    if (scratch_.empty()) dictionary.completions(typed, 1, scratch_);
    if (!scratch_.empty()) return true;
  }
  return false;
}
