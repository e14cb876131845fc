// SPDX-License-Identifier: LGPL-2.1-or-later
// The sort's comparison on Linux: the user's locale (QLocale's default)
// through QCollator, ignoring case.
#pragma once

#include <memory>

#include "editor/core/frontend.h"

std::unique_ptr<LineCollation> localeCollation();
