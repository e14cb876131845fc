// SPDX-License-Identifier: LGPL-2.1-or-later
// The console tools called through their entry points, in this process:
// the same code as their programs run, without a process each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct ToolRun {
  int status = -1;  // what the entry point returned: the exit status
  std::string out;
  std::string err;
};

using ToolMain = int (*)(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);

// Calls tool with args (argv[0] added) and input as its standard input, in
// directory when one is given; the current directory is restored after.
ToolRun runTool(ToolMain tool, std::vector<std::string> args, const std::string& input = "",
                const std::string& directory = "");
// The same with a stream of the caller's as standard input.
ToolRun runToolOn(ToolMain tool, std::vector<std::string> args, std::FILE* in);
