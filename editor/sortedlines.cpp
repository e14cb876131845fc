/*
 * Stores lines in arrival order and sorts only their indexes, so an insertion shifts integers, not
 * strings. Sort keys, where used, are built once per line and stay parallel to lines_.
 */
#include "editor/sortedlines.h"

#include <QLocale>
#include <algorithm>

SortedLines::SortedLines(const QCollator& collator)
    : collator_(collator), useKeys_(collator.locale().language() != QLocale::C) {}

int SortedLines::compare(int a, int b) const {
  const bool emptyA = lines_[a].isEmpty(), emptyB = lines_[b].isEmpty();
  // Empty lines are settled here, so neither keys nor collator decide their place.
  if (emptyA || emptyB) return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
  if (useKeys_) return keys_[a].compare(keys_[b]);
  return collator_.compare(lines_[a], lines_[b]);
}

void SortedLines::add(const QString& line) {
  const int added = static_cast<int>(lines_.size());
  lines_.push_back(line);
  // Line and key must be stored before the search, because compare() looks both up by index.
  if (useKeys_) keys_.push_back(collator_.sortKey(line));
  // The first place whose line is greater than or equal to the new one.
  const auto place = std::partition_point(
      order_.begin(), order_.end(), [&](int existing) { return compare(existing, added) < 0; });
  order_.insert(place, added);
}

QStringList SortedLines::lines() const {
  QStringList sorted;
  sorted.reserve(count());
  for (const int index : order_) sorted.append(lines_[index]);
  return sorted;
}
