// SPDX-License-Identifier: LGPL-2.1-or-later
// The sort's order of text lines: the order that inserting them one by one,
// in text order, into a sorted list by binary search gives, where a line
// goes before the first line that compares greater than or equal to it.
// Lines that compare equal therefore end up in the reverse of their text
// order. The comparison is the front-end's locale collation (for the editor
// case-insensitive), with the empty line before every other.
#pragma once

#include <string_view>
#include <vector>

#include "editor/core/frontend.h"

// lines in that order. The collation gets the lines added in text order.
// Because the collation orders strictly and weakly (equal lines are
// interchangeable), a stable sort of the lines taken last to first puts
// every line where the insertion would, in n log n comparisons and without
// the insertion's moves.
std::vector<std::string_view> sortedLines(const std::vector<std::string_view>& lines,
                                          LineCollation& collation);
