// SPDX-License-Identifier: LGPL-2.1-or-later
// The full-width Chinese forms of ASCII punctuation, each a character that
// Big5 holds, as UTF-8.
#pragma once

// The full-width form of byte c, or nullptr when it keeps its ASCII form
// (letters, digits, "-" and the bytes without a Chinese counterpart).
const char* fullWidthPunctuation(char c);
