// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/explain.h"

// Turns each ZdReason into a fixed English phrase through one switch that has a case for every
// enumerator. The results are string literals, so a caller may keep the pointer and must not free
// it.
const char* reasonText(ZdReason reason) {
  switch (reason) {
    case ZdReason::kBlank: return "blank line";
    case ZdReason::kOneColumn: return "only one column";
    case ZdReason::kCommentFirstSlashes: return "comment: first column begins with //";
    case ZdReason::kCommentEndSlashes: return "comment: first column ends with //";
    case ZdReason::kCommentSlash: return "comment: first column is /";
    case ZdReason::kCommentSecondSlashes: return "comment: second column begins with //";
    case ZdReason::kKeyTooLong: return "key over 32 bytes";
    case ZdReason::kOutputTooLong: return "output over 64 bytes";
    // A separate limit, because a 32-byte key and a 64-byte output each pass alone but make 96
    // together. With 94, the two NULs bring the block to the 96 bytes that wlkt1_ names.
    case ZdReason::kEntryTooLong: return "key and output over 94 bytes";
    case ZdReason::kNoMemory: return "out of memory, entry not stored";
    case ZdReason::kTableFull:
      return "the table holds as much as one build may (2 GiB of entries), entry not stored";
    case ZdReason::kIncludeEmpty: return "include target is empty";
    case ZdReason::kIncludeMissing: return "include target missing or not a readable file";
    case ZdReason::kIncludeCycle: return "include target is already being read";
    case ZdReason::kIncludeTooDeep: return "include nested too deep (over 32 levels)";
    case ZdReason::kReaderSkipped: return "empty line or // comment in an included file";
    case ZdReason::kHashSkipped: return "line begins with # in an included file";
    // This phrase and the next stop short of their object; the path or id has to follow.
    case ZdReason::kOutputOption: return "include option: the dictionary is written to";
    case ZdReason::kIdOption: return "include option: the header id is";
    case ZdReason::kNulCut: return "line cut short by a NUL byte, the rest of it is dropped";
    case ZdReason::kLfInColumn3:
      // As only CR ends a line there, "one LF two CR" is a single line.
      return "lines ending in LF alone ran into this line's column 3 and add nothing "
             "(lines of an included file end at CR)";
    case ZdReason::kLfInSkipped:
      return "lines ending in LF alone are part of this skipped line "
             "(lines of an included file end at CR)";
    case ZdReason::kIncludeAddsNothing: return "included file adds nothing";
    case ZdReason::kIncludePseudoFile:
      return "include target is on a kernel file system such as /proc, not read";
    case ZdReason::kIncludeCapFiles:
      return "include limit reached: 10000 includes tried in this build, the include adds nothing";
    case ZdReason::kIncludeCapBytes:
      return "include limit reached: 1 GiB read through include lines in this build, "
             "reading stops and the rest adds nothing";
  }
  // Reached only by a value outside the enumerators. With no default above, a compiler can warn
  // when a new reason lacks its phrase.
  return "?";
}
