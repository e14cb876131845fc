// SPDX-License-Identifier: LGPL-2.1-or-later
// The six settings as the configuration tools show and save them (fcitx5's
// and the IBus setup window): each one's name in the settings file and its
// label, and the values of each choice as saved, in the order of its enum
// in ImeSettings. A value as saved is also its English name on screen, as
// fcitx5 does it; labels and names are translated where shown (i18n.h).
#pragma once

#include "ime/i18n.h"

struct SettingText {
  const char* name;   // in the settings file
  const char* label;  // English, to be translated
};

inline constexpr SettingText kPageSizeSetting{"PageSize", i18nMark("Candidates per page")};
inline constexpr SettingText kChooserSetting{"Chooser",
                                             i18nMark("Key held with 1–9 to choose a candidate")};
inline constexpr SettingText kFullWidthSetting{"FullWidthPunctuation",
                                               i18nMark("Full-width punctuation by default")};
inline constexpr SettingText kOnLeaveSetting{"OnLeave",
                                             i18nMark("Committed at a switch-off or focus-out")};
inline constexpr SettingText kLatinKeySetting{
    "LatinKey", i18nMark("Shift key that, pressed alone, switches to Latin")};
inline constexpr SettingText kOrderSetting{"CandidateOrder", i18nMark("Candidate order")};

inline constexpr const char* kChooserNames[] = {i18nMark("Alt"), i18nMark("Control")};
inline constexpr const char* kOnLeaveNames[] = {
    i18nMark("Typed text"), i18nMark("Highlighted candidate"), i18nMark("Nothing")};
inline constexpr const char* kLatinKeyNames[] = {i18nMark("Either Shift"), i18nMark("Left Shift"),
                                                 i18nMark("Right Shift"), i18nMark("None")};
inline constexpr const char* kOrderNames[] = {i18nMark("Tables"),
                                              i18nMark("Most recently chosen first")};
// A yes-or-no setting as fcitx5 saves it.
inline constexpr const char* kBooleanNames[] = {"False", "True"};
