// SortedLines: a sorted list of text lines, filled by binary insertion.
//
// A line goes before the first line that compares greater than or equal to
// it, so lines that compare equal end up in the reverse of the order in
// which they came. The comparison is the collator's (locale-sensitive, for
// the editor case-insensitive), with the empty line before every other.
#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class SortedLines {
 public:
  explicit SortedLines(const QCollator& collator);

  void add(const QString& line);
  int count() const { return static_cast<int>(order_.size()); }
  // The lines in their sorted order.
  QStringList lines() const;

 private:
  int compare(int a, int b) const;

  QCollator collator_;
  bool useKeys_;  // sort keys order as the collator does (not so in the C locale)
  std::vector<QString> lines_;
  std::vector<QCollatorSortKey> keys_;
  std::vector<int> order_;  // indexes into lines_, in sorted order
};
