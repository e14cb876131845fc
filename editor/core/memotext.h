// SPDX-License-Identifier: LGPL-2.1-or-later
// The memo's text as the core sees it: Big5 bytes, lines separated by
// CR LF, and caret offsets in the system's units (a Big5 character 2,
// CR LF 2, any other byte 1).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A data file's bytes as the memo's text: every lone CR and every lone LF
// becomes CR LF.
std::string withCrLf(std::string_view bytes);

// The lines of the text, not counting a last line that is empty: "" has 0,
// "a\r\n" 1, "a\r\nb" 2.
int lineCountOf(std::string_view text);

// The first count lines of the text (split at CR LF), without line ends.
std::vector<std::string_view> memoLines(std::string_view text, int count);

// The sort's lines: split at CR LF, a lone CR or a lone LF; a break at the
// very end adds no empty line.
std::vector<std::string_view> sortLines(std::string_view text);

// The offset the caret can stand at for offset: inside a Big5 character or
// a CR LF it goes to the start of it; beyond the end, the end; below 0, 0.
size_t caretBoundary(std::string_view text, long long offset);
