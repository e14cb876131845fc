// SPDX-License-Identifier: LGPL-2.1-or-later
// The lookup against its peers, in one run: thirty 100,000-entry slot
// dictionaries built by zdbuild; one lookup through the index against a
// linear scan of them with the same comparison; loading and indexing a
// dictionary against zdbuild building it; the memory held against the
// dictionaries' bytes.
//
//   build/bench/lookup_bench [ENTRIES]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "builder/collation.h"
#include "layout/slotnames.h"
#include "lookup/slotset.h"
#include "platform/memory.h"

extern char** environ;

// Counts the allocations, to show that a lookup makes none once warm.
static size_t allocations = 0;
void* operator new(size_t n) {
  ++allocations;
  // malloc may return null for a zero size, which would look like exhausted memory here, so an
  // empty request takes one byte. The counter has already gone up by then, so failed requests
  // count too.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both the plain and the sized form must hand blocks to free, because the operator new above takes
// them from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The empty first entry lets a syllable begin with its rime, as about one in eighteen does.
const char* const kOnsets[] = {"",  "p",  "ph", "b",  "m", "t",  "th",  "n", "l",
                               "k", "kh", "g",  "ng", "h", "ch", "chh", "j", "s"};
const char* const kRimes[] = {"a",   "i",   "u",    "e",   "o",   "oo", "ai", "au",  "ia",
                              "iu",  "io",  "ua",   "ui",  "ue",  "an", "in", "un",  "ang",
                              "ing", "ong", "iong", "ian", "uan", "am", "im", "iam", "ap",
                              "at",  "ak",  "ip",   "it",  "ik",  "ok"};

// A phrase table shaped like the real word list: syllables with tone digits
// joined by "-", one Big5 character per syllable.
void writeTable(const std::string& path, int entries, unsigned seed) {
  // The standard fixes this generator's output for a given seed, so a slot's table is the same on
  // every run and timings can be compared.
  std::mt19937 random(seed);
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < entries; ++i) {
    // Indexing the string weights the lengths: of seven draws, one gives 1 syllable, three give 2,
    // two give 3 and one gives 4, about 2.4 on average.
    const int syllables = "1222334"[random() % 7] - '0';
    std::string key, han;
    for (int s = 0; s < syllables; ++s) {
      if (s) key += '-';
      key += kOnsets[random() % std::size(kOnsets)];
      key += kRimes[random() % std::size(kRimes)];
      key += static_cast<char>('1' + random() % 8);
      // Leads run from 0xA4 to 0xC6 and trails from 0xA1 to 0xFE, so no byte of the output can be
      // a blank or a line end that would split the column.
      han += static_cast<char>(0xA4 + random() % 0x23);
      han += static_cast<char>(0xA1 + random() % 0x5E);
    }
    // Four of the longest syllables, such as "chhiong1", with three hyphens come to 35 bytes, so a
    // key can need cutting. The min keeps resize from padding shorter keys with NUL bytes.
    key.resize(std::min<size_t>(key.size(), 32));
    out << key << ' ' << han << "\r\n";
  }
}

// Runs args[0] as a path, without a PATH search, and returns the wall time from before the spawn
// until the child has ended, so process start-up is included. A result of -1 means that it could
// not start or did not succeed. The argv pointers borrow the strings in args.
double run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // The raw wait status is zero only for a normal exit with code 0; a signal or another exit code
  // gives -1.
  return status == 0 ? secondsSince(start) : -1;
}

long residentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    // The second field is the resident page count; the first is read only to get past it. A
    // failure leaves 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The peer: every entry of every slot with the same comparison, in candidate
// order, each output once.
size_t linearScan(const SlotSet& slots, const std::string& typed, bool completions) {
  std::vector<std::string_view> offered;
  size_t found = 0;
  for (int pass = 0; pass < (completions ? 2 : 1); ++pass) {
    for (int n = 1; n <= kSlotCount; ++n) {
      const Dictionary& d = slots.dictionary(n);
      const KeyCompare compare = keycmpFor(d.order());
      for (uint32_t i = 0; i < d.size(); ++i) {
        const char* key = d.key(i).data();
        // The typed key must be the first operand: a hyphen in the second is passed over, so typed
        // "kali" matches a stored "ka-li", but not the other way round. Both are walked as C
        // strings, up to a NUL.
        const bool exact = compare(typed.c_str(), key) == 0;
        // Pass 0 keeps the exact matches of all slots, and pass 1 the keys that only begin with
        // the typed text, so every match comes before the first completion.
        if (pass == 0 ? !exact : (exact || !keyBeginsWith(d.order(), typed.c_str(), key))) continue;
        if (std::find(offered.begin(), offered.end(), d.output(i)) != offered.end()) continue;
        offered.push_back(d.output(i));
        ++found;
      }
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  char pattern[] = "/tmp/lookup-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;

  // Thirty dictionaries, each built by zdbuild in its slot's order.
  double buildSeconds = 0, fileBytes = 0;
  for (int n = 1; n <= kSlotCount; ++n) {
    const std::string zd = SlotSet::slotPath(dir, n);
    const std::string txt = zd.substr(0, zd.size() - 3) + ".txt";
    writeTable(txt, entries, 1000u + static_cast<unsigned>(n));
    const double t =
        run({ZDBUILD_PATH, std::string("--order=") + order4slot(n), "--output=" + zd, txt});
    if (t < 0) {
      std::fprintf(stderr, "zdbuild failed for slot %d\n", n);
      return 1;
    }
    buildSeconds += t;
    fileBytes += static_cast<double>(std::filesystem::file_size(zd));
  }

  // Loading and indexing, dictionary by dictionary.
  double loadSeconds = 0;
  for (int n = 1; n <= kSlotCount; ++n) {
    Dictionary d;
    std::string reason;
    const auto start = Clock::now();
    if (!d.load(SlotSet::slotPath(dir, n), order4slot(n), &reason)) {
      std::fprintf(stderr, "slot %d: %s\n", n, reason.c_str());
      return 1;
    }
    loadSeconds += secondsSince(start);
  }

  // What the process keeps, as the input method keeps it: the load's
  // scratch memory given back, as its loader does after every load.
  returnFreeMemory();
  const long residentBefore = residentBytes();
  SlotSet slots(dir);
  returnFreeMemory();
  const long residentAfter = residentBytes();

  // Typed keys as a user types them: a stored key without its tone digits,
  // or without digits and hyphens, or its first syllable.
  std::mt19937 random(7);
  std::vector<std::string> typed;
  for (int i = 0; i < 2000; ++i) {
    const Dictionary& d = slots.dictionary(1 + static_cast<int>(random() % 20));
    std::string key(d.key(static_cast<uint32_t>(random() % d.size())));
    std::string form;
    for (char c : key)
      if (!(c >= '0' && c <= '9') && !(i % 3 == 1 && c == '-')) form += c;
    if (i % 3 == 2) form = form.substr(0, form.find('-'));
    typed.push_back(form);
  }

  std::vector<Candidate> out;
  size_t sink = 0;
  for (const std::string& key : typed) sink += slots.lookup(key, 9, true, out);
  size_t lookupAllocations = 0;
  for (bool completions : {false, true}) {
    const int rounds = 50;
    const size_t allocationsBefore = allocations;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r)
      for (const std::string& key : typed) sink += slots.lookup(key, 9, completions, out);
    const double indexUs = secondsSince(start) * 1e6 / (rounds * typed.size());
    lookupAllocations += allocations - allocationsBefore;
    if (completions)
      std::printf("allocations in %zu warm lookups: %zu\n", 2 * rounds * typed.size(),
                  lookupAllocations);

    const size_t scans = 30;
    const auto scanStart = Clock::now();
    for (size_t i = 0; i < scans; ++i) sink += linearScan(slots, typed[i], completions);
    const double scanUs = secondsSince(scanStart) * 1e6 / scans;
    std::printf(
        "lookup%s across 30 x %d entries: index %.2f us, linear scan %.0f us, %.0fx faster\n",
        completions ? " with completions (9 candidates)" : " of the matches", entries, indexUs,
        scanUs, scanUs / indexUs);
  }
  std::printf("load and index one dictionary: %.2f ms; zdbuild building it: %.2f ms; ratio %.2f\n",
              loadSeconds * 1e3 / kSlotCount, buildSeconds * 1e3 / kSlotCount,
              loadSeconds / buildSeconds);
  std::printf(
      "memory: %.1f MB held (%.1f MB resident growth) for %.1f MB of dictionaries: %.2fx (%.2fx)\n",
      static_cast<double>(slots.memoryBytes()) / 1e6,
      static_cast<double>(residentAfter - residentBefore) / 1e6, fileBytes / 1e6,
      static_cast<double>(slots.memoryBytes()) / fileBytes,
      static_cast<double>(residentAfter - residentBefore) / fileBytes);
  std::fprintf(stderr, "(%zu)\n", sink);
  std::filesystem::remove_all(dir);
  return 0;
}
