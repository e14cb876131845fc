// SPDX-License-Identifier: LGPL-2.1-or-later
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "builder/wlkt8.h"
#include "platform/files.h"
#include "platform/replacefile.h"

namespace {

// Gathers the file's bytes so that a large table costs few system calls;
// the bytes are the same as writing each field on its own.
class FileBytes {
 public:
  explicit FileBytes(qsio& file) : file_(file) {}

  void put(const void* bytes, size_t count) {
    if (count > sizeof buffer_ - used_) flush();
    if (count > sizeof buffer_) {
      send(bytes, count);
      return;
    }
    std::memcpy(buffer_ + used_, bytes, count);
    used_ += count;
  }
  void put8(unsigned value) {
    const unsigned char byte = static_cast<unsigned char>(value);
    put(&byte, 1);
  }
  void put16(unsigned value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8)};
    put(bytes, 2);
  }
  void put32(unsigned value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    put(bytes, 4);
  }
  // Space for count bytes (at most the buffer's size), to be filled and
  // then counted with used().
  unsigned char* room(size_t count) {
    if (count > sizeof buffer_ - used_) flush();
    return buffer_ + used_;
  }
  void used(size_t count) { used_ += count; }
  // Returns false when any write so far came up short.
  bool flush() {
    if (used_ > 0) send(buffer_, used_);
    used_ = 0;
    return ok_;
  }

 private:
  void send(const void* bytes, size_t count) {
    if (ok_ && file_.write(bytes, static_cast<int>(count)) != static_cast<int>(count)) ok_ = false;
    // The disk starts on the first megabytes while the rest is still being
    // put together; the flush at the end then waits for less (a third less
    // at 3 MB).
    sent_ += count;
    if (sent_ >= kWritebackEvery) {
      sent_ = 0;
      StartWriteback(file_.isopen());
    }
  }

  static constexpr size_t kWritebackEvery = size_t{1} << 20;

  qsio& file_;
  unsigned char buffer_[1 << 16];
  size_t used_ = 0;
  size_t sent_ = 0;  // since the last StartWriteback
  bool ok_ = true;
};

constexpr int kPrefetchAhead = 16;

// Writes the entry as the file holds it: key length, key, output length,
// output. Returns the bytes written, at most kMaxBlock.
size_t putEntry(const wlkt1_& entry, unsigned char* to) {
  to[0] = entry.keylength;
  std::memcpy(to + 1, entry.text, entry.keylength);
  to[1 + entry.keylength] = entry.outputlength;
  std::memcpy(to + 2 + entry.keylength, entry.text + entry.keylength + 1, entry.outputlength);
  return 2u + entry.keylength + entry.outputlength;
}

void magicFor(const char* id, OrderCode order, char magic[4]) {
  std::memset(magic, 0, 4);
  if (!id) id = order == '2' ? "dpy" : order == '3' ? "lkt" : "dqs";
  for (int i = 0; i < 4 && id[i]; ++i) magic[i] = id[i];
}

// Whether the file is a dictionary, whole or damaged (cut short by a
// failed write, say): its first bytes are those every .zd header begins
// with, the size word 24 and, behind the magic, the words 2 and 1. An empty
// file counts only when emptyCounts: the slot's own name, never an "o="
// line, whose empty target may mean something to someone.
bool isDictionary(const ExistingFile& existing, bool emptyCounts) {
  if (!existing.regular || existing.fd < 0) return false;
  if (existing.size == 0) return emptyCounts;
  static const unsigned char kFixed[12] = {24, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0};
  unsigned char head[12];
  const int want = static_cast<int>(std::min<long long>(existing.size, sizeof head));
  if (want < 4 || _lread(existing.fd, head, static_cast<unsigned>(want)) != want) return false;
  for (int i = 0; i < want; ++i) {
    if ((i < 4 || i >= 8) && head[i] != kFixed[i]) return false;
  }
  return true;
}

// What an emptied table held, freed whole by its destructor.
struct Leftovers {
  wlkt1_* entries = nullptr;
  BlockArena blocks;
  ~Leftovers() { std::free(entries); }
};

}  // namespace

bool wlkt8_::writeAll(const char* id) {
  // The table keeps the sum of its blocks' sizes, which is the area size:
  // each entry is written as its key and output, each behind a length byte.
  areasize_ = static_cast<int>(blockbytes_);
  headersize_ = 24;

  char magic[4];
  magicFor(id, order_, magic);
  FileBytes out(zd_);
  out.put32(static_cast<unsigned>(headersize_));
  out.put(magic, 4);
  out.put16(2);
  out.put16(1);
  out.put32(static_cast<unsigned>(entries_.count()));
  out.put32(static_cast<unsigned>(areasize_));
  out.put32(1);
  out.put32(0);
  out.put32(static_cast<unsigned>(areasize_));
  const int n = entries_.count();
  const wlkt1_* const entries = entries_.storage();
  WorkerPool* const pool = n >= kWorkersFrom ? workers(n) : nullptr;
  // Gathering the blocks from all over memory is what takes the time, so
  // with several workers each gathers a window of entries into a buffer of
  // its own, and the buffers go to the file in order, a round at a time:
  // two sets of them, one round's going to the file while the next round's
  // are gathered. A buffer's pages are touched only as far as its window's
  // bytes reach.
  constexpr int kWindow = 1 << 14;
  std::vector<std::unique_ptr<unsigned char[]>> buffers;
  std::vector<size_t> filled;
  if (pool) {
    try {
      filled.resize(2 * static_cast<size_t>(pool->size()));
      for (int w = 0; w < 2 * pool->size(); ++w)
        buffers.emplace_back(new unsigned char[size_t{kWindow} * kMaxBlock]);
    } catch (const std::bad_alloc&) {
      buffers.clear();  // then on one thread, without the buffers
    }
  }
  if (buffers.empty()) {
    for (int i = 0; i < n; ++i) {
      // The blocks lie in the order the entries came, not in sorted order.
      if (i + kPrefetchAhead < n) __builtin_prefetch(entries[i + kPrefetchAhead].text);
      out.used(putEntry(entries[i], out.room(kMaxBlock)));
    }
    return out.flush();
  }
  out.flush();
  const long long workers = pool->size();
  const long long rounds = (n + kWindow * workers - 1) / (kWindow * workers);
  // Round r gathers into set r % 2; the round after it writes that set.
  for (long long round = 0; round <= rounds; ++round) {
    const int writes = round > 0 ? 1 : 0;
    const int gathers = round < rounds ? static_cast<int>(workers) : 0;
    pool->run(writes + gathers, [&](int task) {
      if (task < writes) {
        const size_t set = static_cast<size_t>((round - 1) % 2 * workers);
        for (size_t w = set; w < set + static_cast<size_t>(workers); ++w)
          out.put(buffers[w].get(), filled[w]);
        return;
      }
      const long long w = task - writes;
      const size_t buffer = static_cast<size_t>(round % 2 * workers + w);
      const long long start = (round * workers + w) * kWindow;
      const int from = static_cast<int>(std::min<long long>(n, start));
      const int to = static_cast<int>(std::min<long long>(n, start + kWindow));
      unsigned char* const begin = buffers[buffer].get();
      unsigned char* at = begin;
      for (int i = from; i < to; ++i) {
        if (i + kPrefetchAhead < to) __builtin_prefetch(entries[i + kPrefetchAhead].text);
        at += putEntry(entries[i], at);
      }
      filled[buffer] = static_cast<size_t>(at - begin);
    });
  }
  return out.flush();
}

bool fitsZdFormat(long long entries, long long areaBytes) {
  return entries >= 0 && areaBytes >= 0 && entries <= kMaxZdField && areaBytes <= kMaxZdField;
}

// Empties the table and returns the thread that frees what it held; a
// thread that does not run when the system gives none (it is freed here).
std::thread wlkt8_::emptyApart() {
  std::unique_ptr<Leftovers> leftovers(new (std::nothrow) Leftovers);
  if (!leftovers) {
    clear(0);
    std::free(entries_.surrender());
    return {};
  }
  leftovers->entries = entries_.surrender();
  leftovers->blocks.swap(blocks_);
  counter_ = 0;
  blockbytes_ = 0;
  try {
    return std::thread([held = std::move(leftovers)]() mutable { held.reset(); });
  } catch (const std::system_error&) {
    return {};  // the lambda, and with it the leftovers, are gone
  }
}

int wlkt8_::write(const char* name, const char* id, bool named) {
  return writeTable(name, id, named, false);
}

int wlkt8_::writeAndEmpty(const char* name, const char* id, bool named) {
  const int written = writeTable(name, id, named, true);
  if (count() > 0) {
    clear(0);  // a write that ended before the table was emptied
    std::free(entries_.surrender());
  }
  return written;
}

int wlkt8_::writeTable(const char* name, const char* id, bool named, bool empty) {
  writeproblem_ = nullptr;
  if (!name || !*name) return 0;
  if (!fitsZdFormat(entries_.count(), blockbytes_)) {
    writeproblem_ = "the entries need more bytes than a .zd dictionary can hold (2147483647)";
    errno = EOVERFLOW;
    return 0;
  }
  // Only a dictionary is ever replaced: an "o=" line of an included file
  // must not be able to overwrite the user's other files.
  std::thread freeing;
  ReplaceOptions options;
  options.acceptExisting = [this, named](const ExistingFile& existing) {
    if (isDictionary(existing, named)) return true;
    writeproblem_ = "an existing file that is not a .zd dictionary is never replaced";
    errno = EEXIST;
    return false;
  };
  const bool written = replaceFile(
      name,
      [this, id, empty, &freeing](int fd) {
        zd_.attach(fd);
        const bool ok = writeAll(id);
        // The threads end, and the table's memory is freed, while the file
        // goes to the disk.
        if (pool_) pool_->release();
        if (empty) freeing = emptyApart();
        zd_.close();
        return ok;
      },
      options);
  pool_.reset();  // the build's threads are done
  if (freeing.joinable()) freeing.join();
  if (!written && errno == EINVAL && !writeproblem_)
    writeproblem_ = "not a regular file: a FIFO, socket or device is never written";
  return written ? 1 : 0;
}
