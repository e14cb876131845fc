// SPDX-License-Identifier: LGPL-2.1-or-later
// Big5 bytes against the text area's Unicode.
#include "editor/qt/big5text.h"

#include <QTest>

// Checks decoding and encoding separately, then as a round trip. A byte that belongs to no
// character becomes the code point U+F0000 plus its value, so 0x80 is U+F0080, and encoding turns
// it back into the same byte. CR LF, a lone CR and a lone LF all decode to one break, which
// encodes as CR LF.
class Big5TextTest : public QObject {
  Q_OBJECT

 private slots:
  void decodesBig5_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("ka1 -") << QString("ka1 -");
    QTest::newRow("han") << QByteArray("\xae\x61") << QString("家");
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\nd") << QString("a\nb\nc\nd");
    QTest::newRow("tab kept") << QByteArray("a\tb") << QString("a\tb");
    QTest::newRow("lone lead byte at the end")
        << QByteArray("a\xae") << QString("a") + QString::fromUcs4(U"\U000F00AE");
    QTest::newRow("NUL kept as a raw byte")
        << QByteArray("a\0b", 3) << QString("a") + QString::fromUcs4(U"\U000F0000") + "b";
    // Raw bytes take two units each: the text outgrows the bytes.
    QString raws;
    for (int i = 0; i < 300; ++i) raws += QString::fromUcs4(U"\U000F0080");
    QTest::newRow("only raw bytes") << QByteArray(300, '\x80') << raws;
    QTest::newRow("raw bytes between characters")
        << QByteArray("\x80\xae\x61\x01\r\n\xff")
        << QString::fromUcs4(U"\U000F0080家\U000F0001\n\U000F00FF");
    QTest::newRow("CR at the end") << QByteArray("a\r") << QString("a\n");
    QTest::newRow("empty") << QByteArray() << QString();
  }
  void decodesBig5() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeBig5(bytes), text);
  }

  void everyPairRoundTrips() {
    QByteArray bytes;
    // CR and LF are left out as second bytes because a lone one comes back as CR LF and could not
    // match. That leaves 128 * 254 pairs, 65024 bytes.
    for (int lead = 0x80; lead <= 0xFF; ++lead)
      for (int trail = 0; trail <= 0xFF; ++trail)
        if (trail != '\r' && trail != '\n') bytes.append(char(lead)).append(char(trail));
    const Big5Bytes again = encodeBig5(decodeBig5(bytes));
    QVERIFY(again.bytes == bytes);
    QVERIFY(again.unencodable.isEmpty());
  }

  void lineBreaksBecomeCrLf() {
    QCOMPARE(encodeBig5(QString("a\nb\u2029c")).bytes, QByteArray("a\r\nb\r\nc"));
  }

  void unencodableCharactersListedOnce() {
    // Each character without a Big5 code becomes its own "?", three here, but é is listed once, in
    // order of first appearance.
    const Big5Bytes out = encodeBig5(QString::fromUtf8("é家éü"));
    QCOMPARE(out.bytes, QByteArray("?\xae\x61??"));
    QCOMPARE(out.unencodable, QString::fromUtf8("éü"));
  }
};

QTEST_GUILESS_MAIN(Big5TextTest)
#include "big5text_test.moc"
