// SPDX-License-Identifier: LGPL-2.1-or-later
// fnpro<N>: a key=value store over one text file, as the settings file
// lktv4.ini uses it (N = 2 free lines kept).
//
// Keys are single bytes: the digits "0" to "9" and the letters "a" to "z".
// A line "k=value" gives key k that value (possibly empty); any other line
// is a free line, kept while fewer than N are. Lines come through
// lreader::nextline, so empty lines and "//" lines are skipped. Written
// files end every line with CR LF.
#pragma once

#include "textio/chars.h"
#include "textio/lreader.h"
#include "textio/writer.h"

template <int N>
class fnpro : public lreader {
 public:
  // Empties the store and reads path. Returns the number of free lines
  // kept; 0 and an empty store when it cannot be opened. The file stays
  // open for reading until the next read or the store's end.
  int read(const char* path) {
    reset();
    if (!open(path, nullptr)) return 0;
    chars line;
    while (nextline(line)) {
      const char* text = line.text();
      const int index = text[1] == '=' ? indexOf(text[0]) : -1;
      if (index >= 0) {
        values_[index].assign(text + 2);
        present_[index] = true;
      } else if (freecount_ < N) {
        free_[freecount_++].assign(text);
      }
    }
    return freecount_;
  }

  // The key's text, or null when the key is absent.
  const char* value(char key) const {
    const int index = indexOf(key);
    return index >= 0 && present_[index] ? (values_[index].text() ? values_[index].text() : "")
                                         : nullptr;
  }

  // Stores a copy of text as the key's value; a null text or a byte that is
  // no key changes nothing.
  void put(char key, const char* text) {
    const int index = indexOf(key);
    if (index < 0 || !text) return;
    values_[index].assign(text);
    present_[index] = true;
  }

  // Every present value and every free line becomes the empty text; no
  // free lines are kept.
  void reset() {
    for (chars& v : values_) v.clear();
    for (chars& f : free_) f.clear();
    freecount_ = 0;
  }

  // Creates path (truncating it), writes the comment line when one is given,
  // then the non-empty values in key order and the kept free lines. Nothing
  // is written or reported when the file cannot be created.
  void write(const char* path, const char* comment) {
    writer out;
    if (!out.openwrite(path, nullptr)) return;
    if (comment) out.writeline(comment);
    for (int i = 0; i < kKeys; ++i) {
      if (!present_[i] || values_[i].isempty()) continue;
      out.writechar(keyAt(i));
      out.writechar('=');
      out.writeline(values_[i].text());
    }
    for (int i = 0; i < freecount_; ++i)
      if (!free_[i].isempty()) out.writeline(free_[i].text());
    out.close();
  }

 private:
  static constexpr int kKeys = 36;

  static int indexOf(char key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'a' && key <= 'z') return 10 + key - 'a';
    return -1;
  }
  static char keyAt(int index) {
    return index < 10 ? static_cast<char>('0' + index) : static_cast<char>('a' + index - 10);
  }

  chars values_[kKeys];
  bool present_[kKeys] = {};
  chars free_[N];
  int freecount_ = 0;
};
