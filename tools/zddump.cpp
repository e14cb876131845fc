// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/zddump.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "builder/zdformat.h"
#include "platform/version.h"
#include "tools/options.h"
#include "tools/zdfile.h"

namespace {

// Turns one dictionary file into a text listing. The arguments are sorted out first, then
// readDictionary fills a byte buffer and a view of it, and the printing walks that view. Problems
// go to err with the tool's name in front, and no part of the dictionary is printed until the
// whole of it has passed the checks. An outer wrapper turns running out of memory into an exit
// status.
const char kUsage[] = "usage: zddump FILE.zd\n";

const char kHelp[] =
    "Prints a .zd dictionary's header and entries, one a line (key, tab, output,\n"
    "as their bytes stand), after checking that every part of it is well formed.\n"
    "\n"
    "  FILE            a .zd dictionary; - reads standard input\n"
    "  --version       print the version and the licence\n"
    "\n"
    "Exit status: 0 printed, 2 bad arguments, 3 the dictionary cannot be read or\n"
    "is not well formed (nothing is printed then), 4 standard output could not\n"
    "be written.\n";

// Bytes outside 0x21 to 0x7e, and the backslash itself, come out as \x and two hex digits. A space
// prints as \x20 and a backslash as \x5c, so an escape cannot be mistaken for plain bytes.
void printMagic(const unsigned char magic[4], std::FILE* out) {
  for (int i = 0; i < 4; ++i) {
    if (magic[i] >= 0x21 && magic[i] < 0x7f && magic[i] != '\\')
      std::fputc(magic[i], out);
    else
      std::fprintf(out, "\\x%02x", magic[i]);
  }
}

int dump(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
  std::string problem = readArguments(argc, argv, {}, &operands,
                                      [&](std::string_view name, std::string_view) -> std::string {
                                        // --help or --version, the only options
                                        (name == "--version" ? version : help) = true;
                                        return {};
                                      });
  // Help and version need no file, so the operand count is checked only without them.
  if (problem.empty() && !help && !version && operands.size() != 1) problem = "expected one file";
  if (!problem.empty()) {
    std::fprintf(err, "zddump: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
  }
  if (help) {
    std::fprintf(out, "%s\n%s", kUsage, kHelp);
    return std::fflush(out) == 0 ? kExitOk : kExitOutput;
  }
  if (version) return printVersion("zddump", out) ? kExitOk : kExitOutput;
  std::vector<unsigned char> bytes;
  ZdFileView view;
  problem = readDictionary(operands[0], in, &bytes, &view);
  if (!problem.empty()) {
    std::fprintf(err, "zddump: %s\n", problem.c_str());
    return kExitBadDictionary;
  }
  std::fputs("magic: ", out);
  printMagic(view.magic, out);
  std::fprintf(out, "\nentries: %d\narea: %d\n", view.count, view.areaSize);
  // The stored lengths bound both writes; nothing here relies on a terminating NUL.
  for (const ZdEntryView& entry : view.entries) {
    std::fwrite(entry.key, 1, entry.keyLength, out);
    std::fputc('\t', out);
    std::fwrite(entry.output, 1, entry.outputLength, out);
    std::fputc('\n', out);
  }
  return std::fflush(out) == 0 ? kExitOk : kExitOutput;
}

}  // namespace

int runZddump(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  try {
    return dump(argc, argv, in, out, err);
  } catch (const std::bad_alloc&) {
    // Shares the status of an unreadable dictionary.
    std::fputs("zddump: error: out of memory\n", err);
    return kExitBadDictionary;
  }
}
