#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "builder/wlkt8.h"
#include "builder/zdformat.h"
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
  // Returns false when any write so far came up short.
  bool flush() {
    if (used_ > 0) send(buffer_, used_);
    used_ = 0;
    return ok_;
  }

 private:
  void send(const void* bytes, size_t count) {
    if (ok_ && file_.write(bytes, static_cast<int>(count)) != static_cast<int>(count)) ok_ = false;
  }

  qsio& file_;
  unsigned char buffer_[1 << 16];
  size_t used_ = 0;
  bool ok_ = true;
};

constexpr int kPrefetchAhead = 16;

void magicFor(const char* id, OrderCode order, char magic[4]) {
  std::memset(magic, 0, 4);
  if (!id) id = order == '2' ? "dpy" : order == '3' ? "lkt" : "dqs";
  for (int i = 0; i < 4 && id[i]; ++i) magic[i] = id[i];
}

// Whether the file holds a well-formed dictionary: the header's sizes must
// give the file's length before a byte more is read.
bool holdsDictionary(const ExistingFile& existing) {
  if (!existing.regular || existing.fd < 0) return false;
  unsigned char head[32];
  if (existing.size < static_cast<long long>(sizeof head) ||
      _lread(existing.fd, head, sizeof head) != static_cast<int>(sizeof head))
    return false;
  const long long area = zdAreaSize(head);
  if (area < 0 || existing.size != 32 + area) return false;
  std::vector<unsigned char> bytes(head, head + sizeof head);
  bytes.resize(static_cast<size_t>(existing.size));
  size_t have = sizeof head;
  while (have < bytes.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - have, 1 << 20));
    const int got = _lread(existing.fd, bytes.data() + have, chunk);
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  ZdFileView view;
  return parseZd(bytes.data(), bytes.size(), &view).empty();
}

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
  for (int i = 0; i < n; ++i) {
    // The blocks lie in the order the entries came, not in sorted order.
    if (i + kPrefetchAhead < n) __builtin_prefetch(entries_.at(i + kPrefetchAhead).text);
    const char* key = entries_.at(i).text;
    const size_t keyLength = std::strlen(key);
    const char* output = key + keyLength + 1;
    const size_t outputLength = std::strlen(output);
    out.put8(static_cast<unsigned>(keyLength));
    out.put(key, keyLength);
    out.put8(static_cast<unsigned>(outputLength));
    out.put(output, outputLength);
  }
  return out.flush();
}

bool fitsZdFormat(long long entries, long long areaBytes) {
  return entries >= 0 && areaBytes >= 0 && entries <= kMaxZdField && areaBytes <= kMaxZdField;
}

int wlkt8_::write(const char* name, const char* id) {
  writeproblem_ = nullptr;
  if (!name || !*name) return 0;
  if (!fitsZdFormat(entries_.count(), blockbytes_)) {
    writeproblem_ = "the entries need more bytes than a .zd dictionary can hold (2147483647)";
    errno = EOVERFLOW;
    return 0;
  }
  // Only a dictionary is ever replaced: an "o=" line of an included file
  // must not be able to overwrite the user's other files.
  ReplaceOptions options;
  options.acceptExisting = [this](const ExistingFile& existing) {
    writeproblem_ = "an existing file that is not a .zd dictionary is never replaced";
    if (!holdsDictionary(existing)) {
      errno = EEXIST;
      return false;
    }
    writeproblem_ = nullptr;
    return true;
  };
  const bool written = replaceFile(
      name,
      [this, id](int fd) {
        zd_.attach(fd);
        const bool ok = writeAll(id);
        zd_.close();
        return ok;
      },
      options);
  return written ? 1 : 0;
}
