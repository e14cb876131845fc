// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lookup/slotset.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "big5/big5.h"
#include "layout/slotnames.h"
#include "platform/memory.h"
#include "platform/paths.h"

namespace {

// Decodes a candidate's output; false when a byte has no character, or is a
// control byte that committed text must not carry.
bool decodeOutput(std::string_view big5, std::string& utf8, size_t* badAt) {
  const auto* p = reinterpret_cast<const unsigned char*>(big5.data());
  utf8.clear();
  for (size_t i = 0; i < big5.size();) {
    const Big5Step step = big5Step(p + i, big5.size() - i);
    // On failure utf8 keeps what was decoded so far: for "A" followed by byte 0x07, badAt is 1 and
    // utf8 is "A".
    if (step.raw || step.point < 0x20 || step.point == 0x7F) {
      *badAt = i;
      return false;
    }
    appendUtf8(step.point, utf8);
    i += static_cast<size_t>(step.length);
  }
  return true;
}

std::string hexByte(unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[c >> 4], digits[c & 15]};
}

}  // namespace

size_t CandidateFinder::find(const Source* sources, size_t count, std::string_view typed,
                             size_t limit, bool withCompletions, std::vector<Candidate>& out,
                             std::vector<Dropped>* dropped) {
  size_t used = 0;
  offered_.clear();
  seen_.clear();
  // A short list is searched; a long one (a tool asking for everything) is
  // hashed.
  constexpr size_t kShortList = 32;
  auto offeredBefore = [&](std::string_view output) {
    if (offered_.size() <= kShortList)
      return std::find(offered_.begin(), offered_.end(), output) != offered_.end();
    if (seen_.empty()) seen_.insert(offered_.begin(), offered_.end());
    return seen_.count(output) != 0;
  };
  // Takes one matched entry; false once the limit is reached.
  auto take = [&](const Dictionary& dictionary, EntryPlace entry, int slot, bool completion) {
    const std::string_view output = dictionary.output(entry);
    const bool repeated = offeredBefore(output);
    size_t badAt = 0;
    if (repeated || !decodeOutput(output, utf8_, &badAt)) {
      // The reason is put in words only for a caller that asks for it.
      if (dropped) {
        const std::string_view key = dictionary.key(entry);
        dropped->push_back({std::string(key), std::string(output), slot, completion,
                            repeated ? std::string("output already offered")
                                     : "output byte " + std::to_string(badAt) + " (" +
                                           hexByte(static_cast<unsigned char>(output[badAt])) +
                                           ") does not decode as Big5"});
      }
      return true;
    }
    if (used == out.size()) {
      if (spare_.empty()) {
        out.emplace_back();
      } else {
        out.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
    }
    Candidate& c = out[used++];
    const std::string_view key = dictionary.key(entry);
    c.key.assign(key.data(), key.size());
    c.big5.assign(output.data(), output.size());
    c.utf8.swap(utf8_);
    c.slot = slot;
    c.completion = completion;
    offered_.push_back(output);
    if (!seen_.empty()) seen_.insert(output);
    return used < limit;
  };

  bool more = limit > 0;
  for (size_t s = 0; more && s < count; ++s) {
    entries_.clear();
    sources[s].dictionary->exact(typed, entries_);
    for (const EntryPlace entry : entries_)
      if (!(more = take(*sources[s].dictionary, entry, sources[s].slot, false))) break;
  }
  for (size_t s = 0; more && withCompletions && s < count; ++s) {
    const Dictionary& dictionary = *sources[s].dictionary;
    // Ask for a few more than still fit, since some may be dropped; ask
    // again for more while the answer was full and the limit is not reached.
    size_t taken = 0;
    const size_t left = limit - used;
    for (size_t want = left > SIZE_MAX - 8 ? SIZE_MAX : left + 8;;
         want = want > SIZE_MAX / 4 ? SIZE_MAX : want * 4) {
      entries_.clear();
      dictionary.completions(typed, want, entries_);
      for (; more && taken < entries_.size(); ++taken)
        more = take(dictionary, entries_[taken], sources[s].slot, true);
      if (!more || entries_.size() < want) break;
    }
  }
  // Candidates no longer needed keep their strings' storage for later calls.
  while (out.size() > used) {
    spare_.push_back(std::move(out.back()));
    out.pop_back();
  }
  return used;
}

std::string SlotSet::defaultInstallDir() {
  return hostPath(installDirectory(systemDriveLetter()).text());
}

std::string SlotSet::slotPath(const std::string& dir, int slot) {
  const chars name = ofn4slot(slot, 'c');
  const char* text = name.text();
  const char* base = std::strrchr(text, '\\');
#if defined(_WIN32)
  // The install directory is a Windows path there, and so are the names
  // the messages show.
  return dir + "\\" + (base ? base + 1 : text);
#else
  return dir + "/" + (base ? base + 1 : text);
#endif
}

std::string SlotSet::packDictionary() {
  if (const char* variable = std::getenv("QISONG_PACK_DICTIONARY")) return variable;
#ifdef QISONG_PACK_DICTIONARY_PATH
  return QISONG_PACK_DICTIONARY_PATH;
#else
  return {};
#endif
}

SlotSet::SlotSet(std::string installDir, bool read)
    : dir_(std::move(installDir)), slots_(kLookupSlots) {
  if (read) refresh();
}

// survey runs here with its default of one thread, so all loading happens on the calling thread.
bool SlotSet::refresh() { return apply(survey(dir_, seen())); }

std::vector<SlotSeen> SlotSet::seen() const {
  std::vector<SlotSeen> seen(kLookupSlots);
  for (int n = 1; n <= kLookupSlots; ++n) {
    const Slot& slot = slots_[n - 1];
    seen[n - 1] = {slot.stamp, slot.looked, !slot.dictionary.empty(), slot.problem};
  }
  return seen;
}

std::vector<SlotUpdate> SlotSet::survey(const std::string& dir, const std::vector<SlotSeen>& seen,
                                        unsigned threads) {
  std::vector<SlotUpdate> updates;
  const std::string pack = packDictionary();
  for (int n = 1; n <= kLookupSlots && static_cast<size_t>(n) <= seen.size(); ++n) {
    const SlotSeen& was = seen[n - 1];
    std::string path = slotPath(dir, n);
    FileStamp stamp;
    bool found = fileStampOf(path, &stamp);
    if (!found && (errno == ENOENT || errno == ENOTDIR) && n == kPackSlot && !pack.empty()) {
      // The user's own slot, whenever it is there, comes first; without it
      // the pack's system dictionary stands in.
      const int error = errno;
      found = fileStampOf(pack, &stamp);
      if (found)
        path = pack;
      else
        errno = error;
    }
    if (!found) {
      const int error = errno;
      const std::string problem = std::strerror(error);
      if (!was.loaded && was.looked && was.problem == problem) continue;
      // No file has a zero stamp, so the file is read when it comes back.
      SlotUpdate update;
      update.slot = n;
      update.missing = error == ENOENT || error == ENOTDIR;
      update.problem = problem;
      updates.push_back(std::move(update));
      continue;
    }
    if (was.looked && was.stamp == stamp) continue;
    SlotUpdate update;
    update.slot = n;
    update.stamp = stamp;
    update.path = std::move(path);
    update.read = true;
    updates.push_back(std::move(update));
  }
  // The files that changed are read and indexed in parallel.
  std::vector<SlotUpdate*> reads;
  for (SlotUpdate& update : updates)
    if (update.read) reads.push_back(&update);
  std::atomic<size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  // Nothing may leave a helper thread: the first failure (memory running
  // out) stops the others and is thrown to the caller once all are done.
  auto work = [&]() noexcept {
    try {
      if (threads > 1) lowerThreadPriority();
      for (size_t i; (i = next.fetch_add(1)) < reads.size();) {
        SlotUpdate& update = *reads[i];
        std::string reason;
        if (update.dictionary.load(update.path, order4slot(update.slot), &reason))
          update.stamp = update.dictionary.stamp();
        else
          update.problem = reason;
      }
    } catch (...) {
      next = reads.size();
      const std::lock_guard<std::mutex> lock(failing);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min<size_t>(threads, reads.size());
  try {
    for (size_t t = 1; t < wanted; ++t) helpers.emplace_back(work);
  } catch (...) {
    // No thread (or no room for one) to be had: the ones there, this one
    // included, do it all.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return updates;
}

bool SlotSet::apply(std::vector<SlotUpdate> updates, std::vector<Dictionary>* replaced) {
  if (updates.empty()) return false;
  for (SlotUpdate& update : updates) {
    if (update.slot < 1 || update.slot > kLookupSlots) continue;
    Slot& slot = slots_[update.slot - 1];
    if (replaced && !slot.dictionary.empty()) replaced->push_back(std::move(slot.dictionary));
    slot.dictionary = std::move(update.dictionary);
    slot.stamp = update.stamp;
    slot.looked = true;
    slot.path = update.path.empty() ? slotPath(dir_, update.slot) : std::move(update.path);
    slot.missing = update.missing;
    slot.problem = std::move(update.problem);
  }
  sources_.clear();
  problems_.clear();
  for (int n = 1; n <= kLookupSlots; ++n) {
    const Slot& slot = slots_[n - 1];
    if (!slot.dictionary.empty())
      sources_.push_back({&slot.dictionary, n});
    else if (!slot.problem.empty())
      problems_.push_back({n, slot.path, slot.problem, slot.missing});
  }
  return true;
}

size_t SlotSet::lookup(std::string_view typed, size_t limit, bool withCompletions,
                       std::vector<Candidate>& out, std::vector<Dropped>* dropped) {
  return finder_.find(sources_.data(), sources_.size(), typed, limit, withCompletions, out,
                      dropped);
}

const Dictionary& SlotSet::dictionary(int slot) const {
  // An out-of-range slot gets this shared empty dictionary, so the returned reference is valid for
  // any number.
  static const Dictionary none;
  if (slot < 1 || slot > kLookupSlots) return none;
  return slots_[slot - 1].dictionary;
}

size_t SlotSet::memoryBytes() const {
  size_t bytes = sizeof *this;
  for (const Slot& slot : slots_) bytes += slot.dictionary.memoryBytes();
  return bytes;
}
