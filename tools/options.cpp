#include "tools/options.h"

bool parseOrder(std::string_view value, char* order) {
  if (value == "qs" || value == "1")
    *order = '1';
  else if (value == "py" || value == "2")
    *order = '2';
  else if (value == "ib" || value == "3")
    *order = '3';
  else
    return false;
  return true;
}
