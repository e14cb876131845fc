// SPDX-License-Identifier: LGPL-2.1-or-later
// The builder operations: phrase text in, sorted .zd dictionary out.
//
// All of them work on the program's one builder object, which exists before
// main() starts. A build is ZdReset(0); ZdAddLine for each line of the text;
// ZdSort with the slot's order code; ZdWrite with the dictionary path and id.
// Nothing here shows a message: lines that add nothing are dropped silently
// (a listener may hear about them, see ZdListen).
#pragma once

#include "builder/collation.h"
#include "builder/explain.h"
#include "builder/progress.h"

// Clears the entries (reserving that many), the entry counter and both
// include options; the order code stays. Always 1.
int ZdReset(int reserve);
// Classifies one line (a copy of it) and stores its entry or carries out its
// include line. The text is not changed.
void ZdAddLine(const char* line);
// ZdAddLine for each of count lines in order, but on the lines themselves,
// which it writes to; on several threads when they are many. Returns false,
// having done nothing, when one of them is an include line: such lines must
// go through ZdAddLine one at a time.
bool ZdAddLines(char* const* lines, int count);
// Stores the order code: '2' and '3' as given, anything else '1'. Always 1.
int ZdSetOrder(char code);
// ZdSetOrder, then sorts the entries in that order. Always 1.
int ZdSort(char code);
// Number of entries held.
int ZdCount();
// Sets how many bytes one build's entry table may hold (kMaxTableBytes
// unless changed); past it a line's entry is not stored (ZdReason::kTableFull).
void ZdLimitTable(long long bytes);
// Writes the dictionary to name with id as its magic (id may be null); an
// "o=" or "id=" include option of this build takes their place. An existing
// file is replaced only when it holds a well-formed .zd dictionary. Returns
// 0 when the file could not be written completely (the old file is then
// untouched; ZdWriteProblem, else errno, tells why), else nonzero.
int ZdWrite(const char* name, const char* id);
// ZdWrite for a build whose entries are not needed after it: the table is
// emptied once the file's bytes are written (ZdCount() is then 0; the
// options and the order stay), and its memory freed while the file goes to
// the disk. Empty afterwards whether or not written.
int ZdWriteAndEmpty(const char* name, const char* id);
// Why the last ZdWrite failed when errno alone does not say, else null.
const char* ZdWriteProblem();
// Reads a data file as an include line does. Returns the entries added, 0
// when it cannot be opened.
int ZdAddFile(const char* path);

// The file that ZdWrite(name, ...) would write: name, or the "o=" option.
const char* ZdTarget(const char* name);
// Lets a listener hear of every line that added nothing (null stops it).
void ZdListen(ZdListener listener, void* context);
