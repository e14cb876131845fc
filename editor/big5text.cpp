#include "editor/big5text.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVector>

namespace {

bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

// Control bytes that a text document would change or drop; kept raw.
bool isRawControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

// Every two-byte Big5 character that survives a round trip, both ways.
struct Big5Table {
  QVector<char32_t> decode = QVector<char32_t>(65536, 0);  // pair -> code point, 0: none
  QHash<char32_t, quint16> encode;

  Big5Table() {
    QStringDecoder decoder("windows-950", QStringDecoder::Flag::Stateless);
    QStringEncoder encoder("windows-950", QStringEncoder::Flag::Stateless);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (!isTrail(static_cast<unsigned char>(trail))) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const QString decoded = decoder(QByteArray(pair, 2));
        const QList<uint> points = decoded.toUcs4();
        if (points.size() != 1 || points[0] == 0xFFFD || points[0] < 0x80) continue;
        const QByteArray again = encoder(decoded);
        if (again != QByteArray(pair, 2)) continue;
        const quint16 code = static_cast<quint16>((lead << 8) | trail);
        decode[code] = points[0];
        encode.insert(points[0], code);
      }
    }
  }
};

const Big5Table& table() {
  static const Big5Table instance;
  return instance;
}

void appendPoint(QString& text, char32_t point) {
  if (point < 0x10000) {
    text.append(QChar(static_cast<char16_t>(point)));
  } else {
    text.append(QChar(QChar::highSurrogate(point)));
    text.append(QChar(QChar::lowSurrogate(point)));
  }
}

}  // namespace

QString decodeBig5(const QByteArray& bytes) {
  const Big5Table& big5 = table();
  QString text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == '\r') {
      text.append(QChar('\n'));
      if (i + 1 < n && p[i + 1] == '\n') ++i;
    } else if (c < 0x80) {
      if (isRawControl(c)) appendPoint(text, kRawBytePlane + c);
      else text.append(QChar(c));
    } else if (i + 1 < n && isLead(c) && isTrail(p[i + 1]) && big5.decode[(c << 8) | p[i + 1]]) {
      appendPoint(text, big5.decode[(c << 8) | p[i + 1]]);
      ++i;
    } else {
      appendPoint(text, kRawBytePlane + c);
    }
  }
  return text;
}

Big5Bytes encodeBig5(const QString& text) {
  const Big5Table& big5 = table();
  Big5Bytes out;
  QSet<uint> replaced;
  out.bytes.reserve(text.size() * 2);
  for (const uint point : text.toUcs4()) {
    if (point == '\n' || point == QChar::ParagraphSeparator) {
      out.bytes.append("\r\n", 2);
    } else if (point < 0x80) {
      out.bytes.append(static_cast<char>(point));
    } else if (point >= kRawBytePlane && point <= kRawBytePlane + 0xFF) {
      out.bytes.append(static_cast<char>(point - kRawBytePlane));
    } else if (const auto found = big5.encode.constFind(point); found != big5.encode.constEnd()) {
      out.bytes.append(static_cast<char>(found.value() >> 8));
      out.bytes.append(static_cast<char>(found.value() & 0xFF));
    } else {
      out.bytes.append('?');
      if (!replaced.contains(point)) {
        replaced.insert(point);
        out.unencodable.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&point), 1));
      }
    }
  }
  return out;
}
