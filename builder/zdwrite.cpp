#include <cerrno>
#include <cstring>

#include "builder/wlkt8.h"
#include "platform/files.h"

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
  return out.flush() && FlushFileBuffers(zd_.isopen());
}

int wlkt8_::write(const char* name, const char* id) {
  if (!name || !*name) return 0;
  // A dictionary that exists but may not be written stays as it is, as it
  // would if it were written in place.
  const HFILE existing = _lopen(name, OF_WRITE);
  if (existing != HFILE_ERROR) {
    _lclose(existing);
  } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
    return 0;
  }
  // Written beside the target and renamed over it, so that a failure at any
  // point leaves the old dictionary as it was.
  char temporary[4096];
  if (!GetTempFileNameBeside(name, temporary, sizeof temporary)) return 0;
  bool written = zd_.openwrite(temporary, nullptr) != 0 && writeAll(id);
  zd_.close();
  written = written && MoveFileExA(temporary, name, MOVEFILE_REPLACE_EXISTING);
  if (!written) {
    const int reason = errno;
    DeleteFileA(temporary);
    errno = reason;
    return 0;
  }
  return 1;
}
