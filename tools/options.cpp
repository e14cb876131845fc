// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/options.h"

namespace {

// What is wrong with an argument that names no option as given; for a
// valued option given its value as the next argument, the spelling that
// works.
std::string badOption(std::string_view arg, const char* next,
                      std::initializer_list<OptionSpec> specs) {
  for (const OptionSpec& spec : specs) {
    if (!spec.valued || arg != spec.name) continue;
    std::string problem = "option '" + std::string(spec.name) + "' needs a value behind '='";
    // A next argument that is empty or begins with '-' is more likely not the value, so no
    // spelling is suggested. "--order" followed by "py" yields "did you mean --order=py?".
    if (next && *next && *next != '-')
      problem += ": did you mean " + std::string(spec.name) + "=" + next + "?";
    return problem;
  }
  return "unknown option '" + std::string(arg) + "'";
}

}  // namespace

// Stops at the first problem; operands collected and options taken before it stay as they are.
std::string readArguments(
    int argc, char** argv, std::initializer_list<OptionSpec> specs,
    std::vector<std::string>* operands,
    const std::function<std::string(std::string_view name, std::string_view value)>& take) {
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Tested before "--", so a second "--" is itself an operand.
    if (onlyOperands || arg == "-" || !arg.starts_with("-")) {
      operands->emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string problem;
    bool known = false;
    // These are matched ahead of specs, and known then keeps the loop below from taking the
    // argument again.
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      known = true;
      problem = take(arg == "--version" ? "--version" : "--help", {});
    }
    for (const OptionSpec& spec : specs) {
      if (known) break;
      if (!spec.valued && arg == spec.name) {
        known = true;
        // The size test keeps the index in range, and the '=' test keeps "--idx=1" from matching
        // "--id". "--id=" is accepted with an empty value, which take may refuse.
        problem = take(spec.name, {});
      } else if (spec.valued && arg.size() > spec.name.size() && arg.starts_with(spec.name) &&
                 arg[spec.name.size()] == '=') {
        known = true;
        problem = take(spec.name, arg.substr(spec.name.size() + 1));
      }
    }
    // An option without a value that is given one, such as "--explain=1", matches nothing above
    // and is reported as unknown.
    if (!known) problem = badOption(arg, i + 1 < argc ? argv[i + 1] : nullptr, specs);
    if (!problem.empty()) return problem;
  }
  return {};
}

// The match is exact: an empty value, other letter case or added blanks are refused.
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

std::string unknownOrder(std::string_view value) {
  return "unknown order '" + std::string(value) + "' (qs, py, ib, 1, 2 or 3)";
}
