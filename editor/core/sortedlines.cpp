#include "editor/core/sortedlines.h"

#include <algorithm>

int SortedLines::compare(int a, int b) const {
  const bool emptyA = lines_[a].empty(), emptyB = lines_[b].empty();
  if (emptyA || emptyB) return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
  return collation_.compare(a, b);
}

void SortedLines::add(std::string_view line) {
  const int added = static_cast<int>(lines_.size());
  lines_.push_back(line);
  collation_.add(line);
  // The first place whose line is greater than or equal to the new one.
  const auto place = std::partition_point(
      order_.begin(), order_.end(), [&](int existing) { return compare(existing, added) < 0; });
  order_.insert(place, added);
}

std::vector<std::string_view> SortedLines::lines() const {
  std::vector<std::string_view> sorted;
  sorted.reserve(order_.size());
  for (const int index : order_) sorted.push_back(lines_[index]);
  return sorted;
}
