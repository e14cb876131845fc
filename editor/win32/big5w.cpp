// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/win32/big5w.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <set>

#include "big5/big5.h"

namespace {

// Control bytes that an edit control would change or drop; kept raw.
bool isRawControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

void appendRaw(std::wstring& text, unsigned char byte) {
  // With the plane at U+F0000, byte 0x80 becomes the pair DB80 DC80: the high half is the same for
  // every byte and the low half is DC00 plus the byte.
  const char32_t point = kRawBytePlane + byte - 0x10000;
  text += static_cast<wchar_t>(0xD800 + (point >> 10));
  text += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
}

// The bytes one character of the text takes in the file, and the UTF-16
// units it takes in the control.
struct Width {
  int bytes;
  size_t units;
};

// Must agree with what big5OfWide writes for the same character, or caret offsets drift from the
// file's bytes. The caller keeps at inside the text.
Width widthAt(std::wstring_view text, size_t at) {
  const wchar_t c = text[at];
  if (c < 0x80) return {1, 1};
  if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] <= 0xDFFF) {
    return {1, 2};  // a raw byte, or a character written as "?"
  }
  // A character without a Big5 code is written as "?", hence one byte.
  return {big5Encode(c) ? 2 : 1, 1};
}

}  // namespace

wchar_t big5Pair(unsigned char lead, unsigned char trail) {
  return static_cast<wchar_t>(big5Decode(lead, trail));
}

std::wstring wideOfBig5(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      if (isRawControl(c))
        appendRaw(text, c);
      else
        text += static_cast<wchar_t>(c);
      continue;
    }
    // A lead byte that ends the input has no trail and is kept raw below.
    if (i + 1 < bytes.size()) {
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      const wchar_t point = big5Pair(c, trail);
      if (point) {
        text += point;
        ++i;
        continue;
      }
    }
    // Only the lead is used up. The trail is read afresh in the next round, so a lead that forms
    // no pair with 0x41 gives a raw byte followed by "A".
    appendRaw(text, c);
  }
  return text;
}

std::string big5OfWide(std::wstring_view text, std::string* unencodable) {
  std::set<char32_t> replaced;
  std::string bytes;
  // One unit gives at most two bytes, so the buffer need not grow.
  bytes.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    if (point < 0x80) {
      bytes += static_cast<char>(point);
      continue;
    }
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Skips the low half for both outcomes, the raw byte and the "?".
      ++i;
      if (point >= kRawBytePlane && point <= kRawBytePlane + 0xFF) {
        bytes += static_cast<char>(point - kRawBytePlane);
        continue;
      }
    } else if (const uint16_t pair = big5Encode(point)) {
      bytes += static_cast<char>(pair >> 8);
      bytes += static_cast<char>(pair & 0xFF);
      continue;
    }
    bytes += '?';
    // Each occurrence is written as "?", but the set lets a character be reported only at its
    // first. The report is appended to what the string already holds.
    if (unencodable && replaced.insert(point).second) {
      std::wstring one;
      if (point >= 0x10000) {
        one += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
        one += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
      } else {
        one += static_cast<wchar_t>(point);
      }
      *unencodable += utf8OfWide(one);
    }
  }
  return bytes;
}

std::string utf8OfWide(std::wstring_view text) {
  if (text.empty()) return {};
  // The first call only measures and the second fills. The length is passed explicitly, so no
  // terminator is counted; a length of zero would be an error, hence the early return.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring wideOfUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Units that end inside a surrogate pair count the whole pair, and units past the end give the
// length of the whole text. CR and LF count one byte each here.
int offsetOfUnits(std::wstring_view text, size_t units) {
  long long offset = 0;
  for (size_t at = 0; at < text.size() && at < units;) {
    const Width w = widthAt(text, at);
    offset += w.bytes;
    at += w.units;
  }
  return offset > INT_MAX ? INT_MAX : static_cast<int>(offset);
}

// Goes back to the start of the character or line break that offset falls in. For "中", CR LF, "a",
// offsets 0 to 5 give units 0, 0, 1, 1, 3, 4; a negative offset gives 0 and a larger one the end.
size_t unitsOfOffset(std::wstring_view text, long long offset) {
  size_t at = 0;
  long long bytes = 0;
  while (at < text.size()) {
    Width w = widthAt(text, at);
    // CR LF is one line break: the caret never stands between them.
    if (text[at] == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n') w = {2, 2};
    // Stops before a character that would pass the offset, so it is never split.
    if (bytes + w.bytes > offset) break;
    bytes += w.bytes;
    at += w.units;
  }
  return at;
}
