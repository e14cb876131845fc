// What the command-line tools share in reading their arguments.
#pragma once

#include <string_view>

// An order's name or code ("qs" or "1", "py" or "2", "ib" or "3") as its
// order code. Returns false, order unchanged, for anything else.
bool parseOrder(std::string_view value, char* order);
