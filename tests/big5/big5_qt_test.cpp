// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared table against the converter that Qt names, pair by pair.
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include "big5/big5.h"

// Compares big5Decode with Qt's windows-950 converter over lead bytes 0x81 to 0xFE and their trail
// bytes, stopping at the first pair that differs.
class Big5QtTest : public QObject {
  Q_OBJECT

 private slots:
  void sameTableAsQt() {
    QStringDecoder decoder("windows-950", QStringDecoder::Flag::Stateless);
    QStringEncoder encoder("windows-950", QStringEncoder::Flag::Stateless);
    QVERIFY(decoder.isValid());
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (!isBig5Trail(static_cast<unsigned char>(trail))) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const QString decoded = decoder(QByteArray(pair, 2));
        const QList<uint> points = decoded.toUcs4();
        char32_t expected = 0;
        // Only a pair that survives the round trip counts. A2CC reads as the same character as
        // A451 but encodes back as A451, so 0 is expected for it.
        if (points.size() == 1 && points[0] != 0xFFFD && points[0] >= 0x80 &&
            encoder(decoded) == QByteArray(pair, 2))
          expected = points[0];
        QCOMPARE(uint(big5Decode(lead, trail)), uint(expected));
      }
    }
  }
};

QTEST_GUILESS_MAIN(Big5QtTest)
#include "big5_qt_test.moc"
