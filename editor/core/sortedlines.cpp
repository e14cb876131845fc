// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/sortedlines.h"

#include <algorithm>

std::vector<std::string_view> sortedLines(const std::vector<std::string_view>& lines,
                                          LineCollation& collation) {
  const int count = static_cast<int>(lines.size());
  for (const std::string_view line : lines) collation.add(line);
  std::vector<int> order(lines.size());
  // With three lines the order starts as 2, 1, 0, so of two equal lines the later one stands
  // first, and the stable sort keeps it there.
  for (int i = 0; i < count; ++i) order[i] = count - 1 - i;  // last line first
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const bool emptyA = lines[a].empty(), emptyB = lines[b].empty();
    // An empty line goes first without asking the collation; two empty lines count as equal, as
    // the sort's strict order requires.
    if (emptyA || emptyB) return emptyA && !emptyB;
    return collation.compare(a, b) < 0;
  });
  std::vector<std::string_view> sorted;
  sorted.reserve(lines.size());
  for (const int index : order) sorted.push_back(lines[index]);
  return sorted;
}
