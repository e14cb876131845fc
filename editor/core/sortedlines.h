// SortedLines: a sorted list of text lines, filled by binary insertion.
//
// A line goes before the first line that compares greater than or equal to
// it, so lines that compare equal end up in the reverse of the order in
// which they came. The comparison is the front-end's locale collation (for
// the editor case-insensitive), with the empty line before every other.
#pragma once

#include <string_view>
#include <vector>

#include "editor/core/frontend.h"

class SortedLines {
 public:
  explicit SortedLines(LineCollation& collation) : collation_(collation) {}

  void add(std::string_view line);
  int count() const { return static_cast<int>(order_.size()); }
  // The lines in their sorted order.
  std::vector<std::string_view> lines() const;

 private:
  int compare(int a, int b) const;

  LineCollation& collation_;
  std::vector<std::string_view> lines_;
  std::vector<int> order_;  // indexes into lines_, in sorted order
};
