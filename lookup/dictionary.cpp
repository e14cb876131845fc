// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lookup/dictionary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "builder/zdformat.h"
#include "platform/memory.h"

namespace {

// A key is at most 32 bytes, so a normal form longer than that matches nothing.
constexpr size_t kMaxNormal = 32;
// Larger files are refused rather than held in the daemon's memory.
constexpr unsigned long long kMaxFileBytes = 256ull << 20;

// index_ marks the last entry of each normal form with this bit.
constexpr uint32_t kLastOfGroup = 0x80000000u;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isQs(OrderCode order) { return order != '2' && order != '3'; }

// Whether the order's walk passes over the byte at p of a key beginning at
// start, on its own or as a hyphen of operand B. Only the byte before p
// decides, so the normal form of a leading part of a key is a leading part
// of the key's normal form.
bool dropped(OrderCode order, const char* p, const char* start) {
  if (*p == '-') return true;
  if (order == '3') return false;
  if (isDigit(*p)) return true;
  return isQs(order) && *p == 'h' && p > start && p[-1] == 'c';
}

// The normal form: the bytes that the walk compares pairwise. Two keys that
// compare 0 have the same normal form in every order (the qs order's opening
// check only adds conditions). Writes at most cap bytes; returns the full
// length, which may exceed cap.
size_t normalize(OrderCode order, const char* key, char* out, size_t cap) {
  size_t n = 0;
  for (const char* p = key; *p; ++p) {
    if (dropped(order, p, key)) continue;
    if (n < cap) out[n] = *p;
    ++n;
  }
  return n;
}

// The first eight bytes of a normal form as a number that sorts as they do.
uint64_t headOf(const char* normal, size_t length) {
  uint64_t head = 0;
  for (size_t i = 0; i < 8; ++i)
    head = (head << 8) | (i < length ? static_cast<unsigned char>(normal[i]) : 0u);
  return head;
}

// The lead pairs of leads_ keep the order of the bytes: a class stands for
// one letter, or for all bytes below 'a' or above 'z', and the second byte
// counts only after a first byte that is a letter of its own.
constexpr int kLeadClasses = 28;
constexpr int kLeadPairs = kLeadClasses * kLeadClasses;
int leadClass(unsigned c) { return c < 'a' ? 0 : c <= 'z' ? static_cast<int>(c - 'a') + 1 : 27; }
int leadPair(uint64_t head) {
  const int first = leadClass(static_cast<unsigned>(head >> 56));
  if (first == 0 || first == kLeadClasses - 1) return first * kLeadClasses;
  return first * kLeadClasses + leadClass(static_cast<unsigned>(head >> 48) & 0xFFu);
}

int compareBytes(const char* a, size_t na, const char* b, size_t nb) {
  const int c = std::memcmp(a, b, std::min(na, nb));
  if (c != 0) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// The typed key as a C string, in a buffer of the caller's, or nullptr when
// it holds a NUL byte.
const char* terminated(std::string_view typed, char* buffer, size_t size, std::string& spill) {
  if (typed.find('\0') != std::string_view::npos) return nullptr;
  if (typed.size() < size) {
    std::memcpy(buffer, typed.data(), typed.size());
    buffer[typed.size()] = '\0';
    return buffer;
  }
  spill.assign(typed);
  return spill.c_str();
}

}  // namespace

OrderCode orderForName(std::string_view path, OrderCode fallback) {
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() < 6) return fallback;
  char head[6];
  for (int i = 0; i < 6; ++i) {
    const char c = name[i];
    head[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (std::memcmp(head, "lkt-", 4) != 0) return fallback;
  if (head[4] == 'q' && head[5] == 's') return '1';
  if (head[4] == 'p' && head[5] == 'y') return '2';
  if (head[4] == 'i' && head[5] == 'b') return '3';
  return fallback;
}

bool byteForByte(OrderCode order, const char* typed) {
  if (order == '3' || !*typed) return false;
  for (const char* p = typed; *p; ++p)
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) return false;
  return true;
}

bool keyMatches(OrderCode order, const char* a, const char* b) {
  if (byteForByte(order, a)) return std::strcmp(a, b) == 0;
  return keycmpFor(order)(a, b) == 0;
}

bool keyBeginsWith(OrderCode order, const char* a, const char* b) {
  if (byteForByte(order, a)) return std::strncmp(a, b, std::strlen(a)) == 0;
  const KeyCompare compare = keycmpFor(order);
  const size_t want = normalize(order, a, nullptr, 0);
  // Only a leading part with as many compared bytes as a can match it: try
  // each cut at which the count is right.
  char small[64];
  std::string large;
  size_t count = 0;
  for (size_t cut = 0;; ++cut) {
    if (count == want) {
      char* part = small;
      if (cut >= sizeof small) {
        large.assign(b, cut);
        part = large.data();
      } else {
        std::memcpy(small, b, cut);
      }
      part[cut] = '\0';
      if (compare(a, part) == 0) return true;
    }
    if (!b[cut] || count > want) return false;
    if (!dropped(order, b + cut, b)) ++count;
  }
}

bool Dictionary::load(const std::string& path, OrderCode order, std::string* reason) {
  clear();
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  const std::string problem = readWholeFile(path, kMaxFileBytes, &bytes, &stamp);
  if (!problem.empty()) {
    *reason = problem;
    return false;
  }
  if (!loadBytes(std::move(bytes), order, reason)) return false;
  stamp_ = stamp;
  return true;
}

bool Dictionary::loadBytes(std::vector<unsigned char> bytes, OrderCode order, std::string* reason) {
  clear();
  ZdFileView view;
  const std::string problem = parseZd(bytes.data(), bytes.size(), &view);
  if (!problem.empty()) {
    *reason = problem;
    return false;
  }
  const size_t count = view.entries.size();
  std::vector<uint32_t, PageAllocator<uint32_t>> entries(count);
  for (size_t i = 0; i < count; ++i) {
    const ZdEntryView& entry = view.entries[i];
    if (std::memchr(entry.key, 0, entry.keyLength)) {
      *reason = "key of entry " + std::to_string(i) + " holds a NUL byte";
      return false;
    }
    entries[i] = static_cast<uint32_t>(entry.key - 1 - bytes.data());
  }
  // Each key moves one byte forward over its length byte and ends in a NUL
  // where its last byte was: the comparisons take C strings.
  for (size_t i = 0; i < count; ++i) {
    unsigned char* at = bytes.data() + entries[i];
    const size_t length = at[0];
    std::memmove(at, at + 1, length);
    at[length] = '\0';
  }

  // The index: entries by normal form, ties in file order. The normal forms
  // are kept only while sorting, and their first eight bytes as a number
  // beside each entry, so that most comparisons are one of two numbers.
  constexpr size_t kWidth = kMaxNormal + 1;
  std::vector<char, PageAllocator<char>> normals(count * kWidth);
  std::vector<uint8_t, PageAllocator<uint8_t>> lengths(count);
  struct Sorted {
    uint64_t head;
    uint32_t entry;
  };
  std::vector<Sorted, PageAllocator<Sorted>> sorted(count);
  for (size_t i = 0; i < count; ++i) {
    char* normal = &normals[i * kWidth];
    // A form longer than any typed key can match is cut: its entries match nothing.
    lengths[i] = static_cast<uint8_t>(std::min(
        normalize(order, reinterpret_cast<const char*>(bytes.data() + entries[i]), normal, kWidth),
        kWidth));
    sorted[i] = {headOf(normal, lengths[i]), static_cast<uint32_t>(i)};
  }
  auto compareNormals = [&](uint32_t x, uint32_t y) {
    return compareBytes(&normals[x * kWidth], lengths[x], &normals[y * kWidth], lengths[y]);
  };
  auto before = [&](const Sorted& x, const Sorted& y) {
    if (x.head != y.head) return x.head < y.head;
    const int c = compareNormals(x.entry, y.entry);
    return c != 0 ? c < 0 : x.entry < y.entry;
  };
  // A file sorted by its order is often close to sorted by normal form too.
  if (!std::is_sorted(sorted.begin(), sorted.end(), before))
    std::sort(sorted.begin(), sorted.end(), before);

  std::vector<uint32_t> index(count);
  size_t groups = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t entry = sorted[i].entry;
    index[i] = entries[entry];
    if (i + 1 == count || compareNormals(sorted[i + 1].entry, entry) != 0) {
      index[i] |= kLastOfGroup;
      ++groups;
    }
  }
  FormFilter forms;
  forms.reset(groups);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t entry = sorted[i].entry;
    // A form cut short matches no typed key.
    if ((index[i] & kLastOfGroup) && lengths[entry] <= kMaxNormal)
      forms.add(&normals[entry * kWidth], lengths[entry]);
  }
  std::vector<uint64_t> samples((count + kSampleStride - 1) / kSampleStride);
  for (size_t j = 0; j < samples.size(); ++j) samples[j] = sorted[j * kSampleStride].head;
  std::vector<uint32_t> leads(kLeadPairs + 1);
  for (size_t pair = 0, j = 0; pair < leads.size(); ++pair) {
    while (j < samples.size() && static_cast<size_t>(leadPair(samples[j])) < pair) ++j;
    leads[pair] = static_cast<uint32_t>(j);
  }
  std::vector<uint32_t> anchors((count + kAnchorStride - 1) / kAnchorStride);
  for (size_t j = 0; j < anchors.size(); ++j) anchors[j] = entries[j * kAnchorStride];

  for (size_t i = 0; i < count; ++i) {
    const unsigned char first = bytes[entries[i]];
    if (first < 128) firstBytes_.set(first);
  }
  order_ = order;
  count_ = static_cast<uint32_t>(count);
  bytes_ = std::move(bytes);
  // The byte or so a read leaves spare stays: shrinking would copy the file.
  if (bytes_.capacity() - bytes_.size() > bytes_.size() / 16) bytes_.shrink_to_fit();
  index_ = std::move(index);
  anchors_ = std::move(anchors);
  samples_ = std::move(samples);
  leads_ = std::move(leads);
  forms_ = std::move(forms);
  return true;
}

void Dictionary::clear() {
  stamp_ = {};
  firstBytes_.reset();
  count_ = 0;
  bytes_.clear();
  bytes_.shrink_to_fit();
  index_.clear();
  index_.shrink_to_fit();
  anchors_.clear();
  anchors_.shrink_to_fit();
  samples_.clear();
  samples_.shrink_to_fit();
  leads_.clear();
  leads_.shrink_to_fit();
  forms_.clear();
}

// From the anchor before it, over the entries between: each is its key, the
// NUL, the output length byte and the output.
uint32_t Dictionary::offsetOf(uint32_t entry) const {
  uint32_t at = anchors_[entry / kAnchorStride];
  for (uint32_t step = entry % kAnchorStride; step > 0; --step) {
    const size_t keyLength = std::strlen(keyAt(at));
    at += static_cast<uint32_t>(keyLength + 2 + bytes_[at + keyLength + 1]);
  }
  return at;
}

uint32_t Dictionary::entryAt(uint32_t offset) const {
  const auto anchor = std::upper_bound(anchors_.begin(), anchors_.end(), offset) - 1;
  uint32_t entry = static_cast<uint32_t>(anchor - anchors_.begin()) * kAnchorStride;
  for (uint32_t at = *anchor; at < offset; ++entry) {
    const size_t keyLength = std::strlen(keyAt(at));
    at += static_cast<uint32_t>(keyLength + 2 + bytes_[at + keyLength + 1]);
  }
  return entry;
}

std::string_view Dictionary::key(uint32_t entry) const { return key(EntryPlace{offsetOf(entry)}); }

std::string_view Dictionary::output(uint32_t entry) const {
  return output(EntryPlace{offsetOf(entry)});
}

std::string_view Dictionary::key(EntryPlace place) const {
  const char* at = keyAt(place.offset);
  return std::string_view(at, std::strlen(at));
}

std::string_view Dictionary::output(EntryPlace place) const {
  const unsigned char* at = bytes_.data() + place.offset;
  const size_t keyLength = std::strlen(reinterpret_cast<const char*>(at));
  const unsigned char* output = at + keyLength + 1;
  return std::string_view(reinterpret_cast<const char*>(output + 1), output[0]);
}

size_t Dictionary::memoryBytes() const {
  return sizeof *this + bytes_.capacity() +
         (index_.capacity() + anchors_.capacity() + leads_.capacity()) * sizeof(uint32_t) +
         samples_.capacity() * sizeof(uint64_t) + forms_.memoryBytes();
}

Dictionary::Range Dictionary::prefixRange(const char* normal, size_t length,
                                          bool wholeRange) const {
  // Compares an entry's normal form, cut to length bytes, with normal.
  auto cut = [&](uint32_t at) {
    char mine[kMaxNormal];
    const char* key = keyAt(at & ~kLastOfGroup);
    const size_t n = std::min(normalize(order_, key, mine, kMaxNormal), kMaxNormal);
    return compareBytes(mine, std::min(n, length), normal, length);
  };
  // The samples narrow both ends to a stretch between two of them, cheaply:
  // they are few and hold the first bytes of the form themselves.
  const size_t shown = std::min<size_t>(length, 8);
  const uint64_t mask = shown == 0 ? 0 : ~0ull << (8 * (8 - shown));
  const uint64_t head = headOf(normal, length);
  // Only the samples of the typed key's leading bytes can hold the ends.
  size_t low = 0, high = samples_.size();
  if (length >= 2) {
    const int pair = leadPair(head);
    low = leads_[pair];
    high = leads_[pair + 1];
  } else if (length == 1) {
    const int first = leadClass(static_cast<unsigned char>(normal[0]));
    low = leads_[first * kLeadClasses];
    high = leads_[(first + 1) * kLeadClasses];
  }
  const auto end = samples_.begin() + static_cast<std::ptrdiff_t>(high);
  const auto below = std::partition_point(samples_.begin() + static_cast<std::ptrdiff_t>(low), end,
                                          [&](uint64_t s) { return (s & mask) < head; });
  const auto upTo =
      std::partition_point(below, end, [&](uint64_t s) { return (s & mask) == head; });
  const size_t n = index_.size();
  auto position = [&](std::vector<uint64_t>::const_iterator sample) {
    return std::min(n, static_cast<size_t>(sample - samples_.begin()) * kSampleStride);
  };
  // Every entry before the sample ahead of below lies before the range, and
  // every entry from upTo's sample on lies behind it; when the samples show
  // the whole form, so does the entry at below's sample.
  const size_t from = below == samples_.begin() ? 0 : position(below - 1);
  const size_t firstTo = length <= 8 ? position(below) : position(upTo);
  const size_t lastFrom = length <= 8 && upTo != samples_.begin() ? position(upTo - 1) : from;
  const size_t to = position(upTo);
  const auto begin = index_.begin();
  // The keys lie far apart in memory, and a search that waits for one
  // after another waits longest: the keys of the search's first three
  // steps are all asked for at once.
  auto firstFrom = [&](size_t start, size_t end) {
    for (size_t eighth = 1; eighth < 8 && end - start >= 8; ++eighth)
      __builtin_prefetch(keyAt(index_[start + (end - start) * eighth / 8] & ~kLastOfGroup));
    return std::partition_point(begin + static_cast<std::ptrdiff_t>(start),
                                begin + static_cast<std::ptrdiff_t>(end),
                                [&](uint32_t at) { return cut(at) < 0; });
  };
  const auto first = firstFrom(from, firstTo);
  if (!wholeRange) return {static_cast<uint32_t>(first - begin), static_cast<uint32_t>(n)};
  const auto last = std::partition_point(
      std::max(first, begin + static_cast<std::ptrdiff_t>(lastFrom)),
      begin + static_cast<std::ptrdiff_t>(to), [&](uint32_t at) { return cut(at) <= 0; });
  return {static_cast<uint32_t>(first - begin), static_cast<uint32_t>(last - begin)};
}

namespace {

// A typed key made ready for the index: a C string (operand A of the
// comparison) and its normal form; text is null when it can match nothing.
struct TypedKey {
  TypedKey(std::string_view typed, OrderCode order) {
    text = terminated(typed, buffer, sizeof buffer, spill);
    if (!text) return;
    length = normalize(order, text, normal, kMaxNormal);
    if (length > kMaxNormal) text = nullptr;
  }
  TypedKey(const TypedKey&) = delete;  // text may point into buffer
  TypedKey& operator=(const TypedKey&) = delete;
  char buffer[256];
  std::string spill;
  const char* text = nullptr;
  char normal[kMaxNormal];
  size_t length = 0;
};

}  // namespace

void Dictionary::exact(std::string_view typed, std::vector<EntryPlace>& out) const {
  if (count_ == 0) return;
  const TypedKey typedKey(typed, order_);
  if (!typedKey.text) return;
  const char* const a = typedKey.text;
  const size_t length = typedKey.length;
  if (!forms_.mayHold(typedKey.normal, length)) return;
  // The entries of the normal form itself, in file order and the last one
  // marked, come first at or after where the form would be: only that
  // place is searched for, and the form there must be the typed one.
  const uint32_t begin = prefixRange(typedKey.normal, length, false).begin;
  if (begin == index_.size()) return;
  char mine[kMaxNormal + 1];
  if (normalize(order_, keyAt(index_[begin] & ~kLastOfGroup), mine, sizeof mine) != length ||
      std::memcmp(mine, typedKey.normal, length) != 0)
    return;
  for (uint32_t i = begin; i < index_.size(); ++i) {
    const uint32_t offset = index_[i] & ~kLastOfGroup;
    if (keyMatches(order_, a, keyAt(offset))) out.push_back({offset});
    if (index_[i] & kLastOfGroup) break;
  }
}

void Dictionary::completions(std::string_view typed, size_t limit,
                             std::vector<EntryPlace>& out) const {
  if (count_ == 0 || limit == 0) return;
  const TypedKey typedKey(typed, order_);
  if (!typedKey.text) return;
  const char* const a = typedKey.text;
  const Range range = prefixRange(typedKey.normal, typedKey.length);
  // The limit smallest places (file order) that qualify, kept as a
  // max-heap at the end of out; one past the heap's largest is not even
  // looked at.
  const size_t start = out.size();
  for (uint32_t i = range.begin; i < range.end; ++i) {
    const uint32_t offset = index_[i] & ~kLastOfGroup;
    const size_t held = out.size() - start;
    if (held == limit && offset > out[start].offset) continue;
    const char* key = keyAt(offset);
    if (keyMatches(order_, a, key) || !keyBeginsWith(order_, a, key)) continue;
    out.push_back({offset});
    std::push_heap(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    if (held + 1 > limit) {
      std::pop_heap(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
      out.pop_back();
    }
  }
  std::sort_heap(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}
