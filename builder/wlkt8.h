// SPDX-License-Identifier: LGPL-2.1-or-later
// The dictionary file, the entry table, the sort and the writer.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>

#include "builder/arena.h"
#include "builder/collation.h"
#include "builder/entry.h"
#include "builder/sortkey.h"
#include "builder/voids.h"
#include "builder/workers.h"
#include "textio/qsio.h"

// Limits of one entry, in bytes.
constexpr int kMaxKey = 32;
constexpr int kMaxOutput = 64;
constexpr int kMaxBlock = 96;  // key, NUL, output, NUL
static_assert(kMaxBlock <= 255, "an entry keeps its lengths in a byte each");

// Tables of fewer entries are sorted and written on the calling thread
// alone: starting threads would cost more than they save.
constexpr int kWorkersFrom = 1 << 15;

// What one build's entry table (the entries and their blocks) may hold,
// in bytes: about 40 million short entries, well past any real phrase
// table, and what a 32-bit program can hold at all. Past it an entry is not
// stored, so that a table of short lines (1 GiB of includes makes a hundred
// million entries) cannot take the machine's memory.
constexpr long long kMaxTableBytes = 1LL << 31;

// The largest entry count and entry-area size that the format's signed
// 32-bit fields hold.
constexpr long long kMaxZdField = 0x7fffffff;
// Whether a table of that many entries and area bytes can be written.
bool fitsZdFormat(long long entries, long long areaBytes);

// The dictionary file: the stream through which the writer creates it.
class lkt8_ {
 protected:
  qsio zd_;
};

class wlkt8_ : public lkt8_ {
 public:
  wlkt8_() = default;
  wlkt8_(const wlkt8_&) = delete;
  wlkt8_& operator=(const wlkt8_&) = delete;
  ~wlkt8_();

  // Stores (key, output) as the next numbered entry. Returns 0 and stores
  // nothing, using no number, when the key is over 32 bytes, key plus output
  // over 94, the table is full (full() then says so) or memory ran out.
  int store(const char* key, const char* output);
  // The same with the lengths already known.
  int store(const char* key, size_t keyLength, const char* output, size_t outputLength);
  // Frees every entry, sets the entry counter to 0 and keeps the storage;
  // grows it to exactly reserve entries when it holds fewer.
  void clear(int reserve);
  int count() const { return entries_.count(); }
  // Sets what the table may hold (kMaxTableBytes unless changed).
  void limittable(long long bytes) { maxTableBytes_ = bytes; }
  // Whether that many more entries with blocks of that many bytes in all
  // would take the table past its limit.
  bool full(long long entries, long long blockBytes) const;
  const wlkt1_& at(int i) const { return entries_.at(i); }
  int capacity() const { return entries_.capacity(); }

  // '2' and '3' are kept, anything else becomes '1'.
  void setorder(char code);
  OrderCode order() const { return order_; }

  // Key comparison of the current order with a's key as A, then a's number
  // minus b's.
  int compare(const wlkt1_& a, const wlkt1_& b) const;
  // Sorts positions first to end - 1: quicksort with a middle pivot.
  void qsort(int first, int end);
  // Sorts the whole table.
  void sort();
  // The threads that later work on large tables use (0: as many as the
  // table keeps busy and the process has idle cores). The results never
  // depend on it.
  void setworkers(int most) { mostWorkers_ = most; }
  // How many comparisons the quicksort's steps may make before the sort
  // checks whether the table is one consistent order and, when it is, sorts
  // it another way (negative: a bound that grows as n log n). The results
  // never depend on it.
  void setpatience(long long comparisons) { patience_ = comparisons; }
  // The comparisons of entries that the last sort() made, of every kind.
  long long comparisons() const { return comparisons_; }

  // Writes the table as a .zd dictionary to name. The magic is the first four
  // bytes of id, zero-padded; without id it follows the order code ("dqs",
  // "dpy", "lkt"). The file is replaced whole (platform/replacefile.h), and
  // only when it does not exist yet or is a dictionary, whole or damaged
  // (it begins as every .zd header does); an empty file only when named is
  // true (the caller's own name, not one an include line gave). Returns 0
  // when nothing was written (the old file is then untouched, errno and
  // writeproblem tell why), else 1.
  int write(const char* name, const char* id, bool named = true);
  // write(), for a table not needed after it: once the file's bytes are
  // written, the table is emptied (as clear(0) leaves it, its storage let
  // go as well) and its memory freed on a thread of its own while the file
  // goes to the disk. Empty afterwards whether or not written.
  int writeAndEmpty(const char* name, const char* id, bool named = true);
  // Why the last write failed when errno alone does not say, else null.
  const char* writeproblem() const { return writeproblem_; }

 protected:
  voids<wlkt1_> entries_;
  int headersize_ = 0;
  int areasize_ = 0;
  OrderCode order_ = 1;  // the byte 1: behaves as '1' until the first setorder
  int counter_ = 0;
  long long blockbytes_ = 0;  // the size of every entry's block, added up
  long long maxTableBytes_ = kMaxTableBytes;
  BlockArena blocks_;
  // The threads for a part of a large build on that many items (lines,
  // entries): started when first needed, more when a later part keeps more
  // busy, and kept until the build is written or cleared. Null when one
  // thread does the part alone (a single core, or every other one busy).
  WorkerPool* workers(int items);
  std::unique_ptr<WorkerPool> pool_;

 private:
  class Allowance;
  void swap(int i, int j);
  int partition(int first, int end, int* lowest, int* highest);
  int partitionInBlocks(int first, int end, int* lowest, int* highest);
  bool qsortWithin(int first, int end, Allowance& allowance);
  bool sortOnWorkers(WorkerPool& pool, Allowance& allowance);
  char* makeSortkeys(WorkerPool* pool);
  SortView viewOf(const wlkt1_& entry) const;
  int compareInline(const wlkt1_& a, const wlkt1_& b) const;
  bool sortIfConsistent(WorkerPool* pool);
  void sortLiterally(WorkerPool* pool);
  bool literalIsTheOrder(WorkerPool* pool);
  bool writeAll(const char* id);
  int writeTable(const char* name, const char* id, bool named, bool empty);
  std::thread emptyApart();

  char* sortkeys_ = nullptr;  // the sort keys while a sort runs
  int mostWorkers_ = 0;
  long long patience_ = -1;
  long long comparisons_ = 0;
  const char* writeproblem_ = nullptr;
};

// A sort key that fits in the head (with its NUL) is read there: the walk
// never reads such a key beyond its NUL, nor word-wise (that happens only
// where both keys are past the head).
inline SortView wlkt8_::viewOf(const wlkt1_& entry) const {
  return {entry.sortkey == kSortkeyInHead ? entry.head : sortkeys_ + entry.sortkey, entry.head,
          entry.opening};
}
