// SPDX-License-Identifier: LGPL-2.1-or-later
// What the command-line tools share in reading their arguments, and the
// exit statuses they give.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses. Each tool's --help lists those it gives.
enum ExitStatus : int {
  kExitOk = 0,             // done; for zdlookup: something matched
  kExitFailed = 1,         // zdbuild: an input could not be read or the dictionary not written
  kExitNoMatch = 1,        // zdlookup: nothing matched
  kExitUsage = 2,          // the arguments make no sense
  kExitBadDictionary = 3,  // zddump, zdlookup: a dictionary unreadable or not well-formed
  kExitOutput = 4,         // zddump, zdlookup: standard output could not be written
};

// One option a tool knows: "--name", or "--name=VALUE" when valued.
struct OptionSpec {
  std::string_view name;
  bool valued = false;
};

// Reads a tool's arguments (argv[0] is the program): "--help" and "-h",
// "--version", the options of specs, and operands: "-" and every argument that does not
// begin with "-", and everything behind "--". Calls take(name, value) for
// each option in the order given ("--help" for -h, value empty for an
// option without one) and collects the operands. Returns "" or the first
// problem: an unknown option (named as given), a valued option given
// without "=VALUE" (with the spelling that works when its value came as
// the next argument), or what take returned.
std::string readArguments(
    int argc, char** argv, std::initializer_list<OptionSpec> specs,
    std::vector<std::string>* operands,
    const std::function<std::string(std::string_view name, std::string_view value)>& take);

// An order's name or code ("qs" or "1", "py" or "2", "ib" or "3") as its
// order code. Returns false, order unchanged, for anything else.
bool parseOrder(std::string_view value, char* order);
// The problem with an order value that parseOrder refused.
std::string unknownOrder(std::string_view value);
