// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/zdlookup.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lookup/slotset.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "tools/options.h"
#include "tools/zdfile.h"

namespace {

// Looks up one typed key, either in a single dictionary file or in the slot dictionaries of the
// install directory, and prints the candidates. The arguments are parsed into one Options value,
// which then picks the path. Both paths fill the same list of candidates and, when asked, a list
// of dropped entries, and both end in the same printing step. The exit status is settled last,
// after the output has been flushed.
const char kUsage[] =
    "usage: zdlookup [--order=qs|py|ib|1|2|3] [--prefix] [--big5] [--explain] FILE.zd KEY\n"
    "       zdlookup --slots [--prefix] [--big5] [--explain] KEY\n";

const char kHelp[] =
    "Prints what the input method offers for a typed key: one candidate a line,\n"
    "key, tab, output (UTF-8), the matches first, in candidate order.\n"
    "\n"
    "  --order=ORDER   read the dictionary in qs (1), py (2) or ib (3) order; without\n"
    "                  it the name gives the order (lkt-qs*, lkt-py*, lkt-ib*), qs for\n"
    "                  any other name\n"
    "  --slots         the thirty slot dictionaries of the install directory, in\n"
    "                  slot order; a third column names the slot\n"
    "  --prefix        also the completions: keys that begin with KEY\n"
    "  --big5          the output as its Big5 bytes\n"
    "  --explain       list on standard error every entry that matched but is not\n"
    "                  offered, and why\n"
    "  FILE            a .zd dictionary; - reads standard input\n"
    "  --version       print the version and the licence\n"
    "\n"
    "Exit status: 0 something matched, 1 nothing did, 2 bad arguments, 3 a\n"
    "dictionary (or the install directory) cannot be read or is not well formed,\n"
    "4 standard output could not be written.\n";

struct Options {
  char order = 0;  // 0: from the file name
  bool slots = false;
  bool prefix = false;
  bool big5 = false;
  bool explain = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
};

// Returns an error message, or "" when the arguments make sense.
std::string parse(int argc, char** argv, Options* o) {
  const std::string problem = readArguments(
      argc, argv, {{"--slots"}, {"--prefix"}, {"--big5"}, {"--explain"}, {"--order", true}},
      &o->operands, [&](std::string_view name, std::string_view value) -> std::string {
        if (name == "--help") o->help = true;
        if (name == "--version") o->version = true;
        if (name == "--slots") o->slots = true;
        if (name == "--prefix") o->prefix = true;
        if (name == "--big5") o->big5 = true;
        if (name == "--explain") o->explain = true;
        if (name == "--order" && !parseOrder(value, &o->order)) return unknownOrder(value);
        return {};
      });
  if (!problem.empty()) return problem;
  // Help and version skip the checks below, so they work without a key or a file, but a problem
  // from readArguments still comes first.
  if (o->help || o->version) return {};
  if (o->slots && o->order) return "--order does not go with --slots";
  // With --slots the one operand is the key; otherwise operands[0] is the file and operands[1] the
  // key. runZdlookup indexes them without a further check, so the count must be exact here.
  const size_t want = o->slots ? 1 : 2;
  if (o->operands.size() != want)
    return o->slots ? "expected one key" : "expected a file and a key";
  return {};
}

// The empty directory leaves a leading slash, which is cut off along with the three characters of
// the extension: of the 11 characters in "/lkt-qs1.zd", 7 are kept from index 1.
std::string slotName(int slot) {
  const std::string path = SlotSet::slotPath("", slot);
  return path.substr(1, path.size() - 1 - 3);  // "/lkt-qs1.zd" -> "lkt-qs1"
}

void print(const std::vector<Candidate>& candidates, bool slots, bool big5, std::FILE* out) {
  for (const Candidate& c : candidates) {
    std::fwrite(c.key.data(), 1, c.key.size(), out);
    std::fputc('\t', out);
    // --big5 changes only the output column; the key is written the same either way.
    const std::string& output = big5 ? c.big5 : c.utf8;
    std::fwrite(output.data(), 1, output.size(), out);
    if (slots) std::fprintf(out, "\t%s", slotName(c.slot).c_str());
    std::fputc('\n', out);
  }
}

// Written to err so that out holds nothing but candidates. Without --explain the search gets a
// null pointer instead of the list, which stays empty, and nothing is printed here.
void explain(const std::vector<Dropped>& dropped, bool slots, std::FILE* err) {
  for (const Dropped& d : dropped) {
    std::fputs("zdlookup: ", err);
    if (slots) std::fprintf(err, "%s: ", slotName(d.slot).c_str());
    std::fwrite(d.key.data(), 1, d.key.size(), err);
    std::fprintf(err, ": not offered: %s\n", d.reason.c_str());
  }
}

}  // namespace

int runZdlookup(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  Options o;
  if (const std::string problem = parse(argc, argv, &o); !problem.empty()) {
    std::fprintf(err, "zdlookup: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
  }
  if (o.help) {
    std::fprintf(out, "%s\n%s", kUsage, kHelp);
    return std::fflush(out) == 0 ? kExitOk : kExitOutput;
  }
  if (o.version) return printVersion("zdlookup", out) ? kExitOk : kExitOutput;

  std::vector<Candidate> candidates;
  std::vector<Dropped> dropped;
  // Set when a slot dictionary has a problem other than being missing. The lookup still runs and
  // prints what it finds, and the status reports the problem at the end.
  bool broken = false;
  if (o.slots) {
    SlotSet slots;
    std::error_code error;
    const bool found = std::filesystem::is_directory(slots.installDir(), error);
    // Without an install directory the pack's system dictionary still
    // answers for its slot, as it does in the input method.
    const bool none =
        error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    // A missing directory is accepted only when the pack's slot has a dictionary. Any other
    // failure, such as permission denied, stops here even if that dictionary is loaded.
    if (!found && !(none && !slots.dictionary(kPackSlot).empty())) {
      // A path that exists but is not a directory can leave error clear, so the reason is added
      // only when there is one.
      std::fprintf(err, "zdlookup: error: %s: the install directory cannot be read%s%s\n",
                   slots.installDir().c_str(), error ? ": " : "",
                   error ? error.message().c_str() : "");
      return kExitBadDictionary;
    }
    for (const SlotProblem& p : slots.problems()) {
      if (p.missing) continue;
      std::fprintf(err, "zdlookup: error: %s: %s\n", p.path.c_str(), p.reason.c_str());
      broken = true;
    }
    slots.lookup(o.operands[0], SIZE_MAX, o.prefix, candidates, o.explain ? &dropped : nullptr);
  } else {
    // Read and checked as zddump reads it, so that both say the same of a
    // damaged file.
    const std::string& name = o.operands[0];
    std::vector<unsigned char> bytes;
    ZdFileView view;
    std::string problem = readDictionary(name, in, &bytes, &view);
    Dictionary dictionary;
    // Standard input has the name "-", which gives no order of its own, so it is read as qs unless
    // --order says otherwise.
    const OrderCode order = o.order ? o.order : orderForName(name);
    std::string reason;
    // Runs only if the first checks passed. The bytes are handed over here, so neither they nor
    // view may be used afterwards.
    if (problem.empty() && !dictionary.loadBytes(std::move(bytes), order, &reason))
      problem = "error: " + name + ": not a well-formed .zd dictionary: " + reason;
    if (!problem.empty()) {
      std::fprintf(err, "zdlookup: %s\n", problem.c_str());
      return kExitBadDictionary;
    }
    // Holds the address of dictionary, which must stay alive until the search is done.
    const Source source{&dictionary, 0};
    CandidateFinder finder;
    finder.find(&source, 1, o.operands[1], SIZE_MAX, o.prefix, candidates,
                o.explain ? &dropped : nullptr);
  }
  print(candidates, o.slots, o.big5, out);
  explain(dropped, o.slots, err);
  // The order ranks the outcomes: a failed write comes before a broken slot, and a broken slot
  // before the match result. With one damaged slot and two candidates printed, the status is
  // kExitBadDictionary.
  if (std::fflush(out) != 0) return kExitOutput;
  if (broken) return kExitBadDictionary;
  return candidates.empty() ? kExitNoMatch : kExitOk;
}
