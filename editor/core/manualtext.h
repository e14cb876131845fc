// SPDX-License-Identifier: LGPL-2.1-or-later
// The pages of the built-in user manual.
#pragma once

struct ManualPage {
  const char* caption;
  const char* text;  // UTF-8
};

constexpr int kManualPages = 6;
extern const ManualPage kManual[kManualPages];
