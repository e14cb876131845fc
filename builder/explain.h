// SPDX-License-Identifier: LGPL-2.1-or-later
// Why a line added nothing: what the builder tells a listener.
//
// The builder drops such lines silently; a listener (zdbuild --explain)
// may ask to hear about each one. Listening never changes a build.
#pragma once

enum class ZdReason {
  kBlank,                 // empty or blanks only
  kOneColumn,             // a single column
  kCommentFirstSlashes,   // first column begins with "//"
  kCommentEndSlashes,     // first column ends with "//"
  kCommentSlash,          // first column is "/"
  kCommentSecondSlashes,  // second column begins with "//"
  kKeyTooLong,            // key over 32 bytes
  kOutputTooLong,         // output over 64 bytes
  kEntryTooLong,          // key and output over 94 bytes
  kNoMemory,              // the entry could not be stored
  kTableFull,             // the table holds as much as a build may (kMaxTableBytes)
  kIncludeEmpty,          // include target empty once its marks are dropped
  kIncludeMissing,        // include target cannot be opened as a regular file
  kIncludeCycle,          // include target is already being read
  kIncludeTooDeep,        // include nested more than 32 levels
  kReaderSkipped,         // in an included file: empty or "//" line
  kHashSkipped,           // in an included file: line begins with "#"
  kOutputOption,          // "o=" include option: the dictionary goes elsewhere
  kIdOption,              // "id=" include option: another header id
  kNulCut,                // a NUL byte ended the line's text early
  kLfInColumn3,           // in an included file: LF-ended lines ran into column 3
  kLfInSkipped,           // in an included file: LF-ended lines inside a skipped line
  kIncludeAddsNothing,    // the included file was read and added nothing
  kIncludePseudoFile,     // include target lies on procfs, sysfs or the like
  kIncludeCapFiles,       // the build tried as many includes as it may (found or not)
  kIncludeCapBytes,       // the build read as many include bytes as it may
};

// Where the note belongs: file is null for a line handed to ZdAddLine (the
// caller knows where it came from), else the path of the included file and
// its physical line number.
struct ZdNote {
  const char* file;
  long long line;
  ZdReason reason;
  const char* detail;  // the include target, how many lines, or null
};

using ZdListener = void (*)(const ZdNote& note, void* context);

// A short English phrase for the reason.
const char* reasonText(ZdReason reason);
