// SPDX-License-Identifier: LGPL-2.1-or-later
// The editor's own texts (UTF-8), shown by every front-end the same.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

// The main window's caption (two blanks after lktv410) and the
// application's title, which the taskbar and the error box show.
extern const char kTitle[];
extern const char kApplicationTitle[];

// The status bar: panel 0, the unit after the count in panel 1, panel 2
// when the text is modified.
extern const char kStatusTotal[];
extern const char kStatusLines[];
extern const char kStatusModified[];

// The build's report: the count between the first two, the dictionary's
// path after the second (completed) or the third (not written).
extern const char kReportCount[];
extern const char kReportEntries[];
extern const char kReportDone[];
extern const char kReportFailed[];
// A build refused: the table (with its includes) is more than one build
// may hold.
extern const char kBuildTooLarge[];
// The sort refused over 8000 lines.
extern const char kSortRefused[];
// A save that wrote "?" for characters Big5 cannot hold; they follow.
extern const char kUnencodable[];

// The comment line the settings file begins with.
extern const char kSettingsComment[];

// The unsaved-changes dialog, the message window and the About box.
extern const char kDirtyCaption[];
extern const char kDirtyLine1[];
extern const char kDirtyLine2[];
extern const char kAnswerYes[];
extern const char kAnswerNo[];
extern const char kAnswerCancel[];
extern const char kMessageCaption[];
extern const char kProductName[];
extern const char kVersion[];
extern const char kContact[];
extern const char kManualCaption[];

// The About box's four contact lines: the installation's own, the first
// four lines of its contact file (Big5, decoded by utf8Of), else neutral
// lines of ours.
std::array<std::string, 4> contactLines(char drive,
                                        const std::function<std::string(std::string_view)>& utf8Of);
