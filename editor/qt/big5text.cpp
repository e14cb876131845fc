// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/big5text.h"

#include <QSet>

namespace {

// Control bytes that a text document would change or drop; kept raw.
bool isRawControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

}  // namespace

QString decodeBig5(const QByteArray& bytes) {
  // Written through a pointer, since a slot's whole file comes this way:
  // a byte gives at most one UTF-16 unit, but for a raw byte, whose private
  // code point takes two; room is added when one comes.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const size_t n = static_cast<size_t>(bytes.size());
  QString text(static_cast<qsizetype>(n), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* end = out + n;
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80 && c != '\r' && !isRawControl(c)) {  // the common case
      *out++ = c;
      ++i;
      continue;
    }
    if (c == '\r') {
      *out++ = '\n';
      i += (i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    const Big5Step step = big5Step(p + i, n - i);
    const char32_t point = c < 0x80 ? kRawBytePlane + c : step.point;
    i += static_cast<size_t>(step.length);
    if (point < 0x10000) {
      *out++ = static_cast<char16_t>(point);
      continue;
    }
    if (static_cast<size_t>(end - out) < n - i + 2) {
      const qsizetype written = out - reinterpret_cast<char16_t*>(text.data());
      text.resize(written + static_cast<qsizetype>(n - i) + 64);
      out = reinterpret_cast<char16_t*>(text.data()) + written;
      end = reinterpret_cast<char16_t*>(text.data()) + text.size();
    }
    *out++ = QChar::highSurrogate(point);
    *out++ = QChar::lowSurrogate(point);
  }
  text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
  return text;
}

void encodeBig5(const QString& text, QByteArray& bytes, QString* unencodable) {
  QSet<char32_t> replaced;
  // At most two bytes for each UTF-16 unit; written through a pointer, since
  // a build encodes every line of the text.
  bytes.resize(text.size() * 2);
  char* out = bytes.data();
  const QChar* p = text.constData();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t point = p[i].unicode();
    if (point < 0x80) {
      if (point == '\n')
        *out++ = '\r', *out++ = '\n';
      else
        *out++ = static_cast<char>(point);
      continue;
    }
    if (QChar::isHighSurrogate(point) && i + 1 < n && p[i + 1].isLowSurrogate()) {
      point = QChar::surrogateToUcs4(p[i], p[i + 1]);
      ++i;
    }
    uint16_t code = 0;
    if (point == QChar::ParagraphSeparator) {
      *out++ = '\r', *out++ = '\n';
    } else if (point >= kRawBytePlane && point <= kRawBytePlane + 0xFF) {
      *out++ = static_cast<char>(point - kRawBytePlane);
    } else if ((code = big5Encode(point)) != 0) {
      *out++ = static_cast<char>(code >> 8);
      *out++ = static_cast<char>(code & 0xFF);
    } else {
      *out++ = '?';
      if (unencodable && !replaced.contains(point)) {
        replaced.insert(point);
        unencodable->append(QString::fromUcs4(&point, 1));
      }
    }
  }
  bytes.truncate(out - bytes.data());
}

Big5Bytes encodeBig5(const QString& text) {
  Big5Bytes out;
  encodeBig5(text, out.bytes, &out.unencodable);
  return out;
}
