// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/tools/toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs a tool's entry point inside the test process and returns its status and both output streams
// as text. runTool puts the input in a temporary file, changes directory if asked and hands over
// to runToolOn, which builds argv and reads the outputs back through drain.
std::string drain(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

}  // namespace

ToolRun runToolOn(ToolMain tool, std::vector<std::string> args, std::FILE* in) {
  args.insert(args.begin(), "tool");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until the tool returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!out || !err) {
    ADD_FAILURE() << "no temporary file for the tool's output";
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    return {};
  }
  ToolRun run;
  run.status = tool(static_cast<int>(args.size()), argv.data(), in, out, err);
  run.out = drain(out);
  run.err = drain(err);
  return run;
}

ToolRun runTool(ToolMain tool, std::vector<std::string> args, const std::string& input,
                const std::string& directory) {
  std::FILE* in = std::tmpfile();
  if (!in) {
    ADD_FAILURE() << "no temporary file for the tool's input";
    return {};
  }
  std::fwrite(input.data(), 1, input.size(), in);
  // Without this the tool would start reading behind the input and find it empty.
  std::rewind(in);
  const std::filesystem::path was = std::filesystem::current_path();
  if (!directory.empty()) std::filesystem::current_path(directory);
  ToolRun run = runToolOn(tool, std::move(args), in);
  std::filesystem::current_path(was);
  std::fclose(in);
  return run;
}
