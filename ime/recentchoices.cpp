// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/recentchoices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Needs exactly one tab with text on both sides; the same test serves file lines and new choices.
bool isChoice(std::string_view line) {
  const size_t tab = line.find('\t');
  return tab != std::string_view::npos && tab > 0 && tab + 1 < line.size() &&
         line.find('\t', tab + 1) == std::string_view::npos &&
         line.find('\0') == std::string_view::npos && line.find('\r') == std::string_view::npos;
}

// Puts line first in list, once.
void putFirst(std::vector<std::string>& list, const std::string& line) {
  const auto at = std::find(list.begin(), list.end(), line);
  if (at != list.end()) {
    std::rotate(list.begin(), at, at + 1);
  } else {
    list.insert(list.begin(), line);
    if (list.size() > RecentChoices::kMaxChoices) list.pop_back();
  }
}

// The choices the file at path holds; none when it is missing, unreadable
// or a link (which is not the program's file: the next write replaces it).
// A missing file is a first start: nothing in *why.
std::vector<std::string> readChoices(const std::string& path, std::string* why = nullptr) {
  std::vector<std::string> choices;
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return choices;
  const std::string reason = S_ISLNK(st.st_mode)
                                 ? "a link, which is never followed"
                                 : readWholeFile(path, kMaxFileBytes, &bytes, &stamp);
  if (why) *why = reason;
  if (!reason.empty()) return choices;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (size_t start = 0; start < all.size() && choices.size() < RecentChoices::kMaxChoices;) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    if (isChoice(line) && std::find(choices.begin(), choices.end(), line) == choices.end())
      choices.emplace_back(line);
    start = end + 1;
  }
  return choices;
}

// The lock both engines' writers take around reading and replacing the
// file. Another writer holds it only for one small write; one that never
// lets go costs a few seconds, then the write goes ahead without it.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    fd_ = open((path + ".lock").c_str(),
               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    for (int i = 0; fd_ >= 0 && i < 300 && flock(fd_, LOCK_EX | LOCK_NB) != 0; ++i) usleep(10000);
  }
  ~WriteLock() {
    if (fd_ >= 0) close(fd_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string RecentChoices::defaultPath() { return userDataFolder() + "/qisong/recent-choices"; }

RecentChoices::RecentChoices(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::string why;
  choices_ = readChoices(path_, &why);
  if (!why.empty()) imeLog("recent choices " + path_ + " not read: " + why);
  thread_ = std::thread([this] { writer(); });
}

RecentChoices::~RecentChoices() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The writer still saves a pending list before it ends.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecentChoices::note(std::string_view key, std::string_view big5) {
  const std::string line = joined(key, big5);
  if (!isChoice(line)) return;
  if (!thread_.joinable()) {
    putFirst(choices_, line);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // What the file held at the last write, with what was chosen here
    // since on top.
    if (hasWritten_) {
      choices_ = std::move(written_);
      for (auto c = inFlight_.rbegin(); c != inFlight_.rend(); ++c) putFirst(choices_, *c);
      for (auto c = unsaved_.rbegin(); c != unsaved_.rend(); ++c) putFirst(choices_, *c);
      hasWritten_ = false;
    }
    if (!choices_.empty() && choices_.front() == line) return;
    putFirst(choices_, line);
    putFirst(unsaved_, line);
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
  // Larger than any index, so choices not in the list rank last.
  return kMaxChoices;
}

void RecentChoices::flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return unsaved_.empty() && !writing_; });
}

// The choices made since the last write go on top of what the file holds
// now; choices made while a write runs wait for the next.
void RecentChoices::writer() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !unsaved_.empty() || stop_; });
    if (unsaved_.empty()) return;
    const std::vector<std::string> mine = std::move(unsaved_);
    unsaved_.clear();
    inFlight_ = mine;
    writing_ = true;
    lock.unlock();
    std::vector<std::string> list;
    const size_t slash = path_.rfind('/');
    bool written = false;
    if (slash == std::string::npos || makeUserFolders(path_.substr(0, slash))) {
      const WriteLock writeLock(path_);
      list = readChoices(path_);
      for (auto c = mine.rbegin(); c != mine.rend(); ++c) putFirst(list, *c);
      std::string content;
      for (const std::string& c : list) content += c + '\n';
      ReplaceOptions options;
      options.mode = 0600;
      // The file is the program's own: a link or a second name there is
      // replaced, what it leads to never written.
      options.replaceLinks = true;
      options.inPlace = false;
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
    if (!list.empty()) {
      written_ = std::move(list);
      hasWritten_ = true;
    }
    inFlight_.clear();
    writing_ = false;
    wake_.notify_all();
  }
}
