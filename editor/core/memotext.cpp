// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/memotext.h"

#include "big5/big5.h"

// Prepares the memo's text and cuts it up: line ends become CR LF, lines are counted or split, and
// a caret offset is moved to a character boundary. lineCountOf and memoLines break at CR LF pairs
// alone, so text with lone CR or LF has to pass through withCrLf first. The split lines are views
// into the caller's text and must not outlive it.
std::string withCrLf(std::string_view bytes) {
  // Copied in runs between the line ends that change; a file written by the
  // editor has none.
  std::string text;
  // A lone line end grows by one byte; the spare 1/32 covers one in every 32 bytes, and beyond
  // that the string reallocates.
  text.reserve(bytes.size() + bytes.size() / 32);
  size_t run = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    // A complete pair stays in the current run; stepping over its LF keeps it from being taken for
    // a lone one.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      continue;
    }
    text.append(bytes.substr(run, i - run)).append("\r\n");
    run = i + 1;
  }
  text.append(bytes.substr(run));
  return text;
}

int lineCountOf(std::string_view text) {
  if (text.empty()) return 0;
  int breaks = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
    ++breaks;
  return text.ends_with("\r\n") ? breaks : breaks + 1;
}

// A final CR LF leaves an empty last line if count allows: "a\r\n" gives "a" and "" for 2, but
// just "a" for 1, which is what lineCountOf returns.
std::vector<std::string_view> memoLines(std::string_view text, int count) {
  std::vector<std::string_view> lines;
  if (count > 0) lines.reserve(static_cast<size_t>(count));
  size_t start = 0;
  while (static_cast<int>(lines.size()) < count && start <= text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Unlike memoLines, this also splits at a lone CR or LF and adds no empty line after a final line
// end.
std::vector<std::string_view> sortLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

size_t caretBoundary(std::string_view text, long long offset) {
  if (offset <= 0) return 0;
  size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    size_t width = 1;
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') width = 2;
    if (isBig5Lead(c) && at + 1 < text.size() &&
        isBig5Trail(static_cast<unsigned char>(text[at + 1])))
      width = 2;
    // An offset inside a character or a CR LF rounds down: offset 2 in "a" plus a two-byte
    // character gives 1. One past the end gives the text's size.
    if (static_cast<long long>(at + width) > offset) break;
    at += width;
  }
  return at;
}
