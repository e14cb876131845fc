// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/zdformat.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t kHeaderSize = 24;
// The entries begin at offset 32: the header size word at 0, the header at 4 and the area size
// word at 28 come before them.
constexpr size_t kAreaStart = 4 + kHeaderSize + 4;

// The top byte is made unsigned before its shift: as an int, 0x80 << 24 would not fit.
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::string at(const std::string& what, size_t offset) {
  return what + " at offset " + std::to_string(offset);
}

}  // namespace

// Each check makes the reads after it possible, so their order matters. The entries point into
// bytes, which must outlive the view; after an error the view may be partly filled.
std::string parseZd(const unsigned char* bytes, size_t size, ZdFileView* view) {
  if (size < 4) return at("file too short for the header size word", 0);
  if (le32(bytes) != kHeaderSize)
    return at("header size word is " + std::to_string(le32(bytes)) + ", not 24", 0);
  if (size < kAreaStart) return at("header truncated", size);
  const unsigned char* header = bytes + 4;
  if (le16(header + 4) != 2 || le16(header + 6) != 1) return at("unknown format words", 8);
  if (le32(header + 16) != 1 || le32(header + 20) != 0) return at("unknown format words", 20);
  const uint32_t count = le32(header + 8);
  const uint32_t headerArea = le32(header + 12);
  const uint32_t area = le32(bytes + 28);
  if (headerArea != area)
    return at("size words disagree: header says " + std::to_string(headerArea) +
                  " bytes of entries, the size word " + std::to_string(area),
              28);
  // Both values go into int fields below, and the limit keeps kAreaStart + area from wrapping
  // where size_t has 32 bits.
  if (count > 0x7fffffff || area > 0x7fffffff) return at("entry count or area size negative", 12);
  const size_t end = kAreaStart + area;
  if (size < end)
    return at("file ends before its entry area does (" + std::to_string(size - kAreaStart) +
                  " of " + std::to_string(area) + " bytes)",
              size);

  for (int i = 0; i < 4; ++i) view->magic[i] = header[i];
  view->count = static_cast<int>(count);
  view->areaSize = static_cast<int>(area);
  // A count the area cannot hold reserves no more than the area allows: 1,000,000 entries claimed
  // in 400 bytes reserve 100.
  view->entries.clear();
  // Every entry takes at least four bytes of the area.
  view->entries.reserve(std::min<size_t>(count, area / 4));
  size_t offset = kAreaStart;
  for (uint32_t i = 0; i < count; ++i) {
    if (offset >= end) return at("entry " + std::to_string(i) + " truncated", offset);
    const size_t keyLength = bytes[offset];
    if (keyLength == 0 || keyLength > 32)
      return at("key length " + std::to_string(keyLength) + " out of 1..32", offset);
    // The output length byte behind the key must lie inside the area: at offset 32 a key of 3
    // bytes puts it at 36, so end must be 37 or more.
    if (offset + 1 + keyLength + 1 > end)
      return at("entry " + std::to_string(i) + " truncated", offset);
    const size_t outputAt = offset + 1 + keyLength;
    const size_t outputLength = bytes[outputAt];
    if (outputLength == 0 || outputLength > 64)
      return at("output length " + std::to_string(outputLength) + " out of 1..64", outputAt);
    if (keyLength + outputLength > 94)
      return at("key and output " + std::to_string(keyLength + outputLength) + " bytes, over 94",
                offset);
    if (outputAt + 1 + outputLength > end)
      return at("entry " + std::to_string(i) + " truncated", offset);
    view->entries.push_back({bytes + offset + 1, keyLength, bytes + outputAt + 1, outputLength});
    offset = outputAt + 1 + outputLength;
  }
  // Too small a count ends the loop early and leaves offset short of end; it cannot pass end,
  // since each entry was checked against it.
  if (offset != end) return at("bytes after the last entry inside the entry area", offset);
  if (size != end) return at("bytes after the entry area", end);
  return {};
}
