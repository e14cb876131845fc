// SPDX-License-Identifier: LGPL-2.1-or-later
// The system's keyboard layout, which a registration puts first in an
// engine list that it makes.
#pragma once

#include <string>
#include <utility>

// The layout and variant of /etc/default/keyboard; {"us", ""} when there is
// none or it is not plain (letters, digits, "_" and "-").
std::pair<std::string, std::string> systemKeyboardLayout();
