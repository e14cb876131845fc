// SPDX-License-Identifier: LGPL-2.1-or-later
// swlkt8_: the builder. The entry table and writer of wlkt8_, plus the line
// step, include processing and the two include options.
#pragma once

#include <cstddef>
#include <memory>

#include "builder/explain.h"
#include "builder/wlkt8.h"
#include "platform/files.h"
#include "textio/charpp.h"
#include "textio/chars.h"

// Include lines nested deeper than this add nothing.
constexpr int kMaxIncludeDepth = 32;
// What one build may spend on include lines: files opened and bytes read.
// Nested includes can otherwise multiply the work beyond any bound (31
// files that each include the next twice make 2^31 reads).
constexpr int kMaxIncludeOpenings = 10000;
constexpr unsigned long long kMaxIncludeBytes = 1ULL << 30;

class swlkt8_ : public wlkt8_ {
 public:
  // Clears the table (reserving that many entries) and both options, and
  // gives the build its include allowance afresh.
  void reset(int reserve);
  // Sets the include allowance of a build (kMaxIncludeOpenings and
  // kMaxIncludeBytes unless changed), starting now.
  void limitincludes(int openings, unsigned long long bytes);
  // Copies line and applies the line step to the copy.
  void addline(const char* line);
  // The line step on a writable line: classifies it and stores its entry or
  // carries out its include.
  void linestep(char* line);
  // The line step on each of count writable lines, in order, with the
  // effect of linestep() on each; several threads share the work when the
  // lines are many. Returns false, having changed nothing (neither the
  // lines nor the table), when one of them is an include line: those must
  // be taken one at a time.
  bool addlines(char* const* lines, int count);
  // Reads a data file and applies the line step to its lines. Returns the
  // number of entries added; 0 when it cannot be opened.
  int addfile(const char* path);
  // The table's sort, after letting go of what the batches of lines needed.
  void sort() {
    steps_.reset();
    stepCapacity_ = 0;
    wlkt8_::sort();
  }
  // name, or the output option when an include line set one.
  const char* target(const char* name) const;
  // Writes the dictionary, the options taking the place of name and id;
  // with empty, through writeAndEmpty().
  int writezd(const char* name, const char* id, bool empty = false);

  void listen(ZdListener listener, void* context);
  const chars& idoption() const { return idoption_; }
  const chars& outputoption() const { return outputoption_; }

 private:
  // What the line step makes of one line, found without storing anything.
  struct Step {
    enum Kind : unsigned char { kNote, kEntry, kInclude } kind;
    ZdReason reason;  // kNote
    unsigned char keyLength, outputLength;
    char* key;
    char* output;  // the include target for kInclude
  };
  static Step classify(char* line);
  void apply(const Step& step);
  void include(char* target);
  void note(ZdReason reason, const char* detail = nullptr, long long line = 0);
  // Tells a listener about lines ending in LF alone inside line (an
  // included file's lines end at CR), before the line step splits it.
  void noteJoinedLines(const char* line, bool skipped);

  chars idoption_;
  chars outputoption_;

  chars line_;  // the private copy of the line handed to addline

  // Files being read through nested include lines, outermost first.
  FileIdentity reading_[kMaxIncludeDepth];
  int depth_ = 0;
  const char* file_ = nullptr;  // the included file being read, for notes
  long long fileline_ = 0;

  int maxOpenings_ = kMaxIncludeOpenings;
  unsigned long long maxBytes_ = kMaxIncludeBytes;
  int openingsLeft_ = kMaxIncludeOpenings;
  unsigned long long bytesLeft_ = kMaxIncludeBytes;
  bool bytesUsedUp_ = false;  // include reading has stopped for this build
  int optionsSet_ = 0;        // o= and id= lines met, to tell an include that did something

  std::unique_ptr<Step[]> steps_;  // what addlines() found in the lines of a batch
  size_t stepCapacity_ = 0;

  ZdListener listener_ = nullptr;
  void* listenerContext_ = nullptr;
};
