// swlkt8_: the builder. The entry table and writer of wlkt8_, plus the line
// step, include processing and the two include options.
#pragma once

#include "builder/explain.h"
#include "builder/wlkt8.h"
#include "platform/files.h"
#include "textio/charpp.h"
#include "textio/chars.h"

// Include lines nested deeper than this add nothing.
constexpr int kMaxIncludeDepth = 32;

class swlkt8_ : public wlkt8_ {
 public:
  // Clears the table (reserving that many entries) and both options.
  void reset(int reserve);
  // Copies line and applies the line step to the copy.
  void addline(const char* line);
  // The line step on a writable line: classifies it and stores its entry or
  // carries out its include.
  void linestep(char* line);
  // Reads a data file and applies the line step to its lines. Returns the
  // number of entries added; 0 when it cannot be opened.
  int addfile(const char* path);
  // name, or the output option when an include line set one.
  const char* target(const char* name) const;
  // Writes the dictionary, the options taking the place of name and id.
  int writezd(const char* name, const char* id);

  void listen(ZdListener listener, void* context);
  const chars& idoption() const { return idoption_; }
  const chars& outputoption() const { return outputoption_; }

 private:
  void include(char* target);
  void note(ZdReason reason, const char* detail = nullptr, int line = 0);

  chars idoption_;
  chars outputoption_;

  chars line_;    // the private copy of the line handed to addline
  charpp cols_;   // columns of the line being classified

  // Files being read through nested include lines, outermost first.
  FileIdentity reading_[kMaxIncludeDepth];
  int depth_ = 0;
  const char* file_ = nullptr;  // the included file being read, for notes
  int fileline_ = 0;

  ZdListener listener_ = nullptr;
  void* listenerContext_ = nullptr;
};
