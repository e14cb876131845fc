// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/dictionaries.h"

#include <algorithm>
#include <exception>
#include <new>

#include "platform/cores.h"
#include "platform/memory.h"

namespace {

// Holds the slot dictionaries for the key-handling thread and rereads them either in place or
// through one loader thread. In the background case, reload() posts a request with a snapshot of
// what is in, loader() surveys the files against it, and takeFinished() applies the result on the
// caller's thread, then starts a load that came due meanwhile. Replaced dictionaries travel back
// through garbage_ to be freed. mutex_ guards only this exchange; slots_, firstBytes_ and
// generation_ are changed by the calling thread alone.
unsigned loadingThreads() { return static_cast<unsigned>(std::clamp(usableCores(), 1, 8)); }

}  // namespace

Dictionaries::Dictionaries(std::string installDir, Loading loading)
    : slots_(std::move(installDir), loading == Loading::Now),
      lastBind_(std::chrono::steady_clock::now()),
      background_(loading == Loading::InBackground) {
  if (!background_) {
    noteFirstBytes();
    reportProblems();
    return;
  }
  // Started in the body, once every member the loader uses is constructed.
  thread_ = std::thread([this] { loader(); });
  reload();
}

Dictionaries::~Dictionaries() {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex, or the loader could miss the wake-up between testing its condition and
    // going to sleep. A survey already running is finished before the join returns.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Dictionaries::beforeKey() {
  if (flag_.takeRaised()) reload();
  if (!background_) return;
  takeFinished();
  // A load just begun (a build's small dictionary) is waited for briefly.
  std::unique_lock<std::mutex> lock(mutex_);
  if (!asked_ && !running_) return;
  // Counted from the load's start, not from this key: with kKeyWait at 10 ms, a load begun 4 ms
  // ago is waited for 6 ms more, one begun 50 ms ago not at all.
  const auto deadline = started_ + kKeyWait;
  wake_.wait_until(lock, deadline, [this] { return finished_ || (!asked_ && !running_); });
  lock.unlock();
  takeFinished();
}

void Dictionaries::focusIn() {
  // A flag that could not be shared is tried again now and then, not at
  // every focus change: a stuck starter costs the try two seconds.
  const auto now = std::chrono::steady_clock::now();
  if (!flag_.bound() && now - lastBind_ > std::chrono::seconds(2)) {
    lastBind_ = now;
    flag_.bind();
  }
  // The result is ignored because the reload follows anyway; left raised, the flag would cause a
  // second one at the next key.
  flag_.takeRaised();
  reload();
  // In the background the next key takes the load in.
}

void Dictionaries::reload() {
  if (!background_) {
    const bool changed = slots_.refresh();
    reportProblems();
    if (!changed) return;
    ++generation_;
    noteFirstBytes();
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // However many requests arrive during a load, they merge into one follow-up. A finished load not
  // yet taken in counts too, since slots_.seen() would still describe the old content.
  if (asked_ || running_ || finished_) {
    due_ = true;
    return;
  }
  seen_ = slots_.seen();
  asked_ = true;
  started_ = std::chrono::steady_clock::now();
  wake_.notify_all();
}

bool Dictionaries::settle(std::chrono::milliseconds budget) {
  if (!background_) return true;
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    takeFinished();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!asked_ && !running_ && !finished_ && !due_) return true;
    // Waiting for finished_ alone is enough: takeFinished() has turned a due load into an asked
    // one, and each asked load ends in finished_.
    if (!wake_.wait_until(lock, deadline, [this] { return finished_; })) return false;
  }
}

void Dictionaries::takeFinished() {
  std::vector<SlotUpdate> updates;
  bool failed = false;
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!finished_) return;
    updates = std::move(updates_);
    updates_.clear();
    failed = failed_;
    failure.swap(failure_);
    finished_ = false;
  }
  if (failed)
    imeLog("the dictionaries could not be reread" + (failure.empty() ? "" : " (" + failure + ")") +
           "; those in are kept");
  takeIn(std::move(updates));
  bool again = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    again = due_;
    due_ = false;
  }
  // Runs after takeIn(), so the new snapshot includes what was just applied, and outside the lock,
  // which reload() takes itself.
  if (again) reload();
}

// Only moves: the dictionaries replaced go to the loader to be freed.
void Dictionaries::takeIn(std::vector<SlotUpdate> updates) {
  std::vector<Dictionary> replaced;
  const bool changed = slots_.apply(std::move(updates), &replaced);
  reportProblems();
  if (!changed) return;
  ++generation_;
  noteFirstBytes();
  if (replaced.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Dictionary& d : replaced) garbage_.push_back(std::move(d));
  }
  wake_.notify_all();
}

void Dictionaries::loader() {
  lowerThreadPriority();
  const unsigned threads = loadingThreads();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || asked_ || !garbage_.empty(); });
    if (stop_) return;
    // Garbage goes first, so old dictionaries are freed before another load allocates. The lock is
    // released meanwhile, so a key need not wait for the freeing.
    if (!garbage_.empty()) {
      std::vector<Dictionary> old = std::move(garbage_);
      garbage_.clear();
      lock.unlock();
      old.clear();
      returnFreeMemory();
      lock.lock();
      continue;
    }
    const std::vector<SlotSeen> seen = std::move(seen_);
    asked_ = false;
    running_ = true;
    lock.unlock();
    std::vector<SlotUpdate> updates;
    const char* failure = nullptr;
    try {
      updates = SlotSet::survey(slots_.installDir(), seen, threads);
    } catch (const std::bad_alloc&) {
      failure = "out of memory";
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown failure";
    }
    // Nothing changes; the next look tries again.
    if (failure) updates.clear();
    // The load's scratch memory, on every thread that read, goes back now:
    // the daemon keeps running long after its first load.
    returnFreeMemory();
    lock.lock();
    // Overwrites nothing pending: reload() posts no request until finished_ is cleared.
    updates_ = std::move(updates);
    failed_ = failure != nullptr;
    try {
      if (failure) failure_ = failure;
    } catch (...) {
      failure_.clear();  // the line is said without the reason
    }
    running_ = false;
    finished_ = true;
    wake_.notify_all();
  }
}

void Dictionaries::reportProblems() {
  std::vector<std::string> now;
  for (const SlotProblem& problem : slots_.problems()) {
    // A slot never built is no failure.
    if (problem.missing) continue;
    now.push_back("dictionary " + problem.path + " left out: " + problem.reason);
    if (std::find(reported_.begin(), reported_.end(), now.back()) == reported_.end())
      imeLog(now.back());
  }
  // Replaced, not appended to: a problem that goes away and later returns is logged again.
  reported_ = std::move(now);
}

void Dictionaries::noteFirstBytes() {
  // Rebuilt from nothing, as a byte may have lost its last key.
  firstBytes_.reset();
  for (int n = 1; n <= kLookupSlots; ++n) firstBytes_ |= slots_.dictionary(n).firstBytes();
}

bool Dictionaries::someKeyBeginsWith(std::string_view typed) {
  for (int n = 1; n <= kLookupSlots; ++n) {
    const Dictionary& dictionary = slots_.dictionary(n);
    if (dictionary.empty()) continue;
    scratch_.clear();
    dictionary.exact(typed, scratch_);
    // Completions are searched only when no key matches exactly.
    if (scratch_.empty()) dictionary.completions(typed, 1, scratch_);
    if (!scratch_.empty()) return true;
  }
  return false;
}
