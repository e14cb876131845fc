/*
 * Compares lines by the rules of the default locale, ignoring case. Lines are added as Big5 and
 * kept decoded; compare() then names them by their position in the order of adding.
 */
#include <QCollator>
#include <QLocale>
#include <vector>

#include "editor/big5text.h"
#include "editor/collation.h"
#include "editor/lktv4101.h"

namespace {

class QtCollation : public LineCollation {
 public:
  // useKeys_ is initialised from collator_, which must therefore stay declared before it.
  QtCollation() : collator_{QLocale()}, useKeys_(collator_.locale().language() != QLocale::C) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
  }

  void add(std::string_view big5Line) override {
    // The byte array only borrows the line, but the decoded string is its own, so big5Line need
    // not outlive this call.
    lines_.push_back(decodeBig5(
        QByteArray::fromRawData(big5Line.data(), static_cast<qsizetype>(big5Line.size()))));
    if (useKeys_) keys_.push_back(collator_.sortKey(lines_.back()));
  }

  int compare(int a, int b) const override {
    if (useKeys_) return keys_[a].compare(keys_[b]);
    return collator_.compare(lines_[a], lines_[b]);
  }

 private:
  QCollator collator_;
  bool useKeys_;  // sort keys order as the collator does (not so in the C locale)
  std::vector<QString> lines_;
  std::vector<QCollatorSortKey> keys_;
};

}  // namespace

std::unique_ptr<LineCollation> localeCollation() { return std::make_unique<QtCollation>(); }

std::unique_ptr<LineCollation> TForm1::collation() { return localeCollation(); }
