// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QCollator>
#include <QLocale>
#include <vector>

#include "editor/qt/big5text.h"
#include "editor/qt/collation.h"
#include "editor/qt/lktv4101.h"

namespace {

// The collator's comparison itself: on lines of a phrase table it is
// faster than making a sort key of every line and comparing those.
class QtCollation : public LineCollation {
 public:
  QtCollation() : collator_{QLocale()} { collator_.setCaseSensitivity(Qt::CaseInsensitive); }

  void add(std::string_view big5Line) override {
    lines_.push_back(decodeBig5(
        QByteArray::fromRawData(big5Line.data(), static_cast<qsizetype>(big5Line.size()))));
  }

  int compare(int a, int b) const override { return collator_.compare(lines_[a], lines_[b]); }

 private:
  QCollator collator_;
  std::vector<QString> lines_;
};

}  // namespace

std::unique_ptr<LineCollation> localeCollation() { return std::make_unique<QtCollation>(); }

std::unique_ptr<LineCollation> TForm1::collation() { return localeCollation(); }
