// SPDX-License-Identifier: LGPL-2.1-or-later
// One .zd dictionary held in memory with an index for lookup.
//
// A typed key matches a stored key when the dictionary's own comparison
// (keycmp_qs, keycmp_py or keycmp_code, typed key as operand A, stored key
// as operand B) gives 0: tone digits may be left out (qs, py), "c" stands
// for "ch" (qs), the stored key's hyphens may be left out (all orders).
// Hyphens make that comparison asymmetric, so the file's own order cannot be
// searched. The index works on a normal form of each key, the bytes the
// comparison sets against each other (no hyphens; no tone digits in qs and
// py; no "h" right after "c" in qs): keys that compare 0 have the same normal
// form, and a key that begins with another has a normal form that begins
// with the other's. So the matches of a typed key are among the entries of
// its normal form, its completions among the entries whose normal form
// begins with it (both a range of the entries sorted by normal form), and
// lookup keeps those that the comparison itself accepts.
//
// Plain data and no framework: this runs inside the user's input-method
// daemon, so nothing read from a file may crash or hang it, and a lookup
// allocates only when its output vector must grow.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/collation.h"
#include "lookup/formfilter.h"
#include "platform/wholefile.h"

// The order a dictionary's name gives: the last component beginning with
// "lkt-qs" is '1', "lkt-py" '2', "lkt-ib" '3' (letters in any case); any
// other name gives fallback. The magic is never consulted: an id option can
// change it.
OrderCode orderForName(std::string_view path, OrderCode fallback = '1');

// A typed key with no letter in the qs or py order (a number, "2024";
// punctuation, ";;") is taken byte for byte: those orders pass over digits,
// so by the comparison a key of digits alone would match every entry. An
// empty key is not such a key.
bool byteForByte(OrderCode order, const char* typed);
// Typed key a matches stored key b in order: the comparison gives 0, or
// the two are equal byte for byte when byteForByte(order, a).
bool keyMatches(OrderCode order, const char* a, const char* b);
// Stored key b begins with typed key a in order: some leading part of b
// (cut at any byte, possibly all of it) matches a.
bool keyBeginsWith(OrderCode order, const char* a, const char* b);

// Where an entry lies in its dictionary: what a lookup gives, since an
// entry's key and output are read from its place at once, while its number
// is found only by stepping over the entries before it. Places sort as the
// entries do in the file.
struct EntryPlace {
  uint32_t offset = 0;
  friend auto operator<=>(EntryPlace, EntryPlace) = default;
};

class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(Dictionary&&) noexcept = default;
  Dictionary& operator=(Dictionary&&) noexcept = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Reads the regular file at host path whole into memory, checks every rule
  // of the format and builds the index. Directories, FIFOs and devices are
  // refused without blocking; a file that changes while it is read is
  // refused. Returns false with the reason in *reason (the dictionary is
  // then empty); never throws on bad input.
  bool load(const std::string& path, OrderCode order, std::string* reason);
  // The same for a file's bytes already in memory (stamp stays zero).
  bool loadBytes(std::vector<unsigned char> bytes, OrderCode order, std::string* reason);
  void clear();

  OrderCode order() const { return order_; }
  // Number of entries.
  uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The file as it was when read.
  const FileStamp& stamp() const { return stamp_; }
  // Entry i (0 .. size()-1, in file order): its key, NUL-terminated behind
  // the view, and its output bytes (Big5, as stored).
  std::string_view key(uint32_t entry) const;
  std::string_view output(uint32_t entry) const;
  // The same for the entry at a place that a lookup gave, and its number.
  std::string_view key(EntryPlace place) const;
  std::string_view output(EntryPlace place) const;
  uint32_t entryNumber(EntryPlace place) const { return entryAt(place.offset); }
  // Bytes of memory held, the file's bytes included.
  size_t memoryBytes() const;
  // The ASCII bytes that some key begins with.
  const std::bitset<128>& firstBytes() const { return firstBytes_; }

  // Appends to out, in file order, the place of every entry whose key typed
  // matches. A typed key with a NUL byte matches nothing.
  void exact(std::string_view typed, std::vector<EntryPlace>& out) const;
  // Appends to out, in file order, the places of the first limit entries
  // whose key begins with typed but does not match it.
  void completions(std::string_view typed, size_t limit, std::vector<EntryPlace>& out) const;

 private:
  struct Range {
    uint32_t begin, end;  // positions in index_
  };
  // The entries of index_ whose normal form begins with normal; with
  // wholeRange false only its begin is looked for (end is then size()).
  Range prefixRange(const char* normal, size_t length, bool wholeRange = true) const;
  // The offset in bytes_ of entry's key, and the entry at a key's offset.
  uint32_t offsetOf(uint32_t entry) const;
  uint32_t entryAt(uint32_t offset) const;
  const char* keyAt(uint32_t offset) const {
    return reinterpret_cast<const char*>(bytes_.data() + offset);
  }

  OrderCode order_ = '1';
  FileStamp stamp_;
  std::bitset<128> firstBytes_;
  uint32_t count_ = 0;
  // The file's bytes, rewritten in place: each key moved one byte forward
  // over its length byte and NUL-terminated where its last byte was, so the
  // output length byte and the output follow unchanged.
  std::vector<unsigned char> bytes_;
  // The offsets of the keys sorted by normal form, then file order; the
  // last of each normal form marked with a high bit.
  std::vector<uint32_t> index_;
  // The offset of every kAnchorStride-th entry in file order: an entry's
  // place is found from the one before it by stepping over the entries
  // between.
  static constexpr uint32_t kAnchorStride = 64;
  std::vector<uint32_t> anchors_;
  // The first eight bytes of the normal form of every kSampleStride-th
  // entry of index_, so that a range search reads few keys.
  static constexpr size_t kSampleStride = 64;
  std::vector<uint64_t> samples_;
  // Where the samples of each pair of leading bytes begin (bytes counted
  // as below 'a', each letter, above 'z'), so that a search of the samples
  // starts among the few that share the typed key's first two bytes.
  std::vector<uint32_t> leads_;
  // The normal forms held, for a lookup to pass by a dictionary quickly.
  FormFilter forms_;
};
