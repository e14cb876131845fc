// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/recentchoices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ime/imelog.h"
#include "platform/replacefile.h"
#include "platform/userdata.h"
#include "platform/wholefile.h"

namespace {

// A choice line is a key and an output: far below this.
constexpr size_t kMaxFileBytes = RecentChoices::kMaxChoices * 128;

std::string joined(std::string_view key, std::string_view big5) {
  std::string line(key);
  line += '\t';
  line += big5;
  return line;
}

bool isChoice(std::string_view line) {
  const size_t tab = line.find('\t');
  return tab != std::string_view::npos && tab > 0 && tab + 1 < line.size() &&
         line.find('\t', tab + 1) == std::string_view::npos &&
         line.find('\0') == std::string_view::npos && line.find('\r') == std::string_view::npos;
}

}  // namespace

std::string RecentChoices::defaultPath() { return userDataFolder() + "/qisong/recent-choices"; }

RecentChoices::RecentChoices(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  const std::string why = readWholeFile(path_, kMaxFileBytes, &bytes, &stamp);
  // A missing file is a first start.
  if (!why.empty() && fileStampOf(path_, &stamp))
    imeLog("recent choices " + path_ + " not read: " + why);
  if (why.empty()) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (size_t start = 0; start < all.size() && choices_.size() < kMaxChoices;) {
      size_t end = all.find('\n', start);
      if (end == std::string_view::npos) end = all.size();
      const std::string_view line = all.substr(start, end - start);
      if (isChoice(line) && std::find(choices_.begin(), choices_.end(), line) == choices_.end())
        choices_.emplace_back(line);
      start = end + 1;
    }
  }
  thread_ = std::thread([this] { writer(); });
}

RecentChoices::~RecentChoices() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecentChoices::note(std::string_view key, std::string_view big5) {
  const std::string line = joined(key, big5);
  if (!isChoice(line)) return;
  const auto at = std::find(choices_.begin(), choices_.end(), line);
  if (at != choices_.end()) {
    if (at == choices_.begin()) return;
    std::rotate(choices_.begin(), at, at + 1);
  } else {
    choices_.insert(choices_.begin(), line);
    if (choices_.size() > kMaxChoices) choices_.pop_back();
  }
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = text();
    hasPending_ = true;
  }
  wake_.notify_all();
}

size_t RecentChoices::rank(std::string_view key, std::string_view big5) const {
  for (size_t i = 0; i < choices_.size(); ++i) {
    const std::string& c = choices_[i];
    if (c.size() == key.size() + 1 + big5.size() && c.compare(0, key.size(), key) == 0 &&
        c.compare(key.size() + 1, std::string::npos, big5) == 0)
      return i;
  }
  return kMaxChoices;
}

void RecentChoices::flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return !hasPending_ && !writing_; });
}

std::string RecentChoices::text() const {
  std::string all;
  for (const std::string& c : choices_) {
    all += c;
    all += '\n';
  }
  return all;
}

// Only the newest list is written; one that comes while a write runs waits
// for it.
void RecentChoices::writer() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return hasPending_ || stop_; });
    if (!hasPending_) return;
    const std::string content = std::move(pending_);
    hasPending_ = false;
    writing_ = true;
    lock.unlock();
    const size_t slash = path_.rfind('/');
    bool written = false;
    if (slash == std::string::npos || makeUserFolders(path_.substr(0, slash))) {
      ReplaceOptions options;
      options.mode = 0600;
      written = replaceFile(
          path_.c_str(), [&](int fd) { return writeAllBytes(fd, content.data(), content.size()); },
          options);
    }
    // Said once while writes fail, never with what the file would hold.
    if (written)
      writeFailure_.clear();
    else
      writeFailure_.say("recent choices " + path_ + " not written: " + std::strerror(errno));
    lock.lock();
    writing_ = false;
    wake_.notify_all();
  }
}
