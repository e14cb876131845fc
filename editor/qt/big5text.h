// SPDX-License-Identifier: LGPL-2.1-or-later
// The text area's Unicode against the data files' Big5 bytes.
//
// Decoding is lossless for every byte sequence: a Big5 character (code page
// 950) becomes its Unicode character only when encoding it again gives the
// same two bytes; every other byte, and the control bytes a text document
// would not keep, become the private code point U+F0000 plus the byte, and
// encode back to that byte. Line breaks are the text area's "\n" and CR LF
// in the file. The table is big5/big5.h's, the one the input method uses.
#pragma once

#include <QByteArray>
#include <QString>

#include "big5/big5.h"

// The file's bytes as the text area's text: CR LF, a lone CR and a lone LF
// each become one line break.
QString decodeBig5(const QByteArray& bytes);

struct Big5Bytes {
  QByteArray bytes;
  QString unencodable;  // characters Big5 cannot hold, written as "?", each once
};

// The text area's text as the file's bytes: line breaks ("\n", or the
// paragraph separator of a document's raw text) become CR LF.
Big5Bytes encodeBig5(const QString& text);

// The same into bytes (emptied first), for callers that encode line after
// line; unencodable, when given, gets the characters written as "?".
void encodeBig5(const QString& text, QByteArray& bytes, QString* unencodable);
