/*
 * Converts between Big5 bytes and text so that bytes which are no known character survive loading
 * and saving. Both directions share one table, built at first use. decodeBig5 turns such a byte
 * into the code point kRawBytePlane plus its value, and encodeBig5 writes that point back as the
 * byte. Line ends are not kept as they were: CR LF, CR and LF all become a newline, which goes out
 * as CR LF.
 */
#include "editor/big5text.h"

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
  QVector<quint16> encode = QVector<quint16>(65536, 0);  // BMP code point -> pair, 0: none

  // Tries 126 lead bytes with 157 trail bytes each, 19,782 pairs. The pair A4 40, for one, sets
  // decode[0xA440] to U+4E00 and encode[0x4E00] to 0xA440.
  Big5Table() {
    // Without state, a pair that fails leaves nothing behind to spoil the next one.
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
        // Where two pairs decode to one character, the one the encoder does not choose is left
        // out. decodeBig5 then keeps its bytes raw, and saving does not change them into the other
        // pair.
        if (again != QByteArray(pair, 2)) continue;
        const quint16 code = static_cast<quint16>((lead << 8) | trail);
        decode[code] = points[0];
        if (points[0] < 0x10000) encode[points[0]] = code;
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
      // The LF of a CR LF is skipped, or one line end would become two.
      if (i + 1 < n && p[i + 1] == '\n') ++i;
    } else if (c < 0x80) {
      if (isRawControl(c)) appendPoint(text, kRawBytePlane + c);
      else text.append(QChar(c));
    } else if (i + 1 < n && isLead(c) && isTrail(p[i + 1]) && big5.decode[(c << 8) | p[i + 1]]) {
      appendPoint(text, big5.decode[(c << 8) | p[i + 1]]);
      ++i;
    } else {
      // Only this one byte is used up: the next is looked at afresh and may be plain ASCII or the
      // lead of another pair.
      appendPoint(text, kRawBytePlane + c);
    }
  }
  return text;
}

// Replaces what bytes held, but appends to unencodable, which may be null. Each character without
// a Big5 pair becomes a question mark and is listed once per call, in the order of first
// appearance.
void encodeBig5(const QString& text, QByteArray& bytes, QString* unencodable) {
  const Big5Table& big5 = table();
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
      if (point == '\n') *out++ = '\r', *out++ = '\n';
      else *out++ = static_cast<char>(point);
      continue;
    }
    if (QChar::isHighSurrogate(point) && i + 1 < n && p[i + 1].isLowSurrogate()) {
      point = QChar::surrogateToUcs4(p[i], p[i + 1]);
      ++i;
    }
    // Qt's text documents can hand out U+2029 between paragraphs, so it ends a line as a newline
    // does.
    if (point == QChar::ParagraphSeparator) {
      *out++ = '\r', *out++ = '\n';
    } else if (point >= kRawBytePlane && point <= kRawBytePlane + 0xFF) {
      *out++ = static_cast<char>(point - kRawBytePlane);
    } else if (point < 0x10000 && big5.encode[point]) {
      const quint16 code = big5.encode[point];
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
  // The buffer was sized for the worst case, so the unwritten rest is cut off.
  bytes.truncate(out - bytes.data());
}

Big5Bytes encodeBig5(const QString& text) {
  Big5Bytes out;
  encodeBig5(text, out.bytes, &out.unencodable);
  return out;
}
