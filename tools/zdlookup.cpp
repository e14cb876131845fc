#include "tools/zdlookup.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/slotset.h"
#include "platform/paths.h"
#include "tools/options.h"

namespace {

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
    "\n"
    "Exit status: 0 something matched, 1 nothing did, 2 bad arguments or an\n"
    "unreadable or malformed dictionary.\n";

struct Options {
  char order = 0;  // 0: from the file name
  bool slots = false;
  bool prefix = false;
  bool big5 = false;
  bool explain = false;
  bool help = false;
  std::vector<std::string> operands;
};

// Returns an error message, or null when the arguments make sense.
const char* parse(int argc, char** argv, Options* o) {
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (onlyOperands || arg == "-" || !arg.starts_with("-")) {
      o->operands.emplace_back(arg);
    } else if (arg == "--") {
      onlyOperands = true;
    } else if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--slots") {
      o->slots = true;
    } else if (arg == "--prefix") {
      o->prefix = true;
    } else if (arg == "--big5") {
      o->big5 = true;
    } else if (arg == "--explain") {
      o->explain = true;
    } else if (arg.starts_with("--order=")) {
      if (!parseOrder(arg.substr(8), &o->order)) return "unknown order (qs, py, ib, 1, 2 or 3)";
    } else {
      return "unknown option";
    }
  }
  if (o->help) return nullptr;
  if (o->slots && o->order) return "--order does not go with --slots";
  const size_t want = o->slots ? 1 : 2;
  if (o->operands.size() != want)
    return o->slots ? "expected one key" : "expected a file and a key";
  return nullptr;
}

bool readAll(std::FILE* file, std::vector<unsigned char>* bytes) {
  unsigned char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) return !std::ferror(file);
  }
}

std::string slotName(int slot) {
  const std::string path = SlotSet::slotPath("", slot);
  return path.substr(1, path.size() - 1 - 3);  // "/lkt-qs1.zd" -> "lkt-qs1"
}

void print(const std::vector<Candidate>& candidates, bool slots, bool big5, std::FILE* out) {
  for (const Candidate& c : candidates) {
    std::fwrite(c.key.data(), 1, c.key.size(), out);
    std::fputc('\t', out);
    const std::string& output = big5 ? c.big5 : c.utf8;
    std::fwrite(output.data(), 1, output.size(), out);
    if (slots) std::fprintf(out, "\t%s", slotName(c.slot).c_str());
    std::fputc('\n', out);
  }
}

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
  if (const char* problem = parse(argc, argv, &o)) {
    std::fprintf(err, "zdlookup: %s\n%s", problem, kUsage);
    return 2;
  }
  if (o.help) {
    std::fprintf(out, "%s\n%s", kUsage, kHelp);
    return std::fflush(out) == 0 ? 0 : 2;
  }

  std::vector<Candidate> candidates;
  std::vector<Dropped> dropped;
  bool broken = false;
  if (o.slots) {
    SlotSet slots;
    std::error_code error;
    if (!std::filesystem::is_directory(slots.installDir(), error)) {
      std::fprintf(err, "zdlookup: error: %s: the install directory cannot be read%s%s\n",
                   slots.installDir().c_str(), error ? ": " : "",
                   error ? error.message().c_str() : "");
      return 2;
    }
    for (const SlotProblem& p : slots.problems()) {
      if (p.missing) continue;
      std::fprintf(err, "zdlookup: error: %s: %s\n", p.path.c_str(), p.reason.c_str());
      broken = true;
    }
    slots.lookup(o.operands[0], SIZE_MAX, o.prefix, candidates, o.explain ? &dropped : nullptr);
  } else {
    const std::string& name = o.operands[0];
    Dictionary dictionary;
    std::string reason;
    const OrderCode order = o.order ? o.order : orderForName(name);
    bool loaded;
    if (name == "-") {
      std::vector<unsigned char> bytes;
      loaded = readAll(in, &bytes) ? dictionary.loadBytes(std::move(bytes), order, &reason)
                                   : (reason = std::strerror(errno), false);
    } else {
      loaded = dictionary.load(hostPath(name.c_str()), order, &reason);
    }
    if (!loaded) {
      std::fprintf(err, "zdlookup: error: %s: %s\n", name.c_str(), reason.c_str());
      return 2;
    }
    const Source source{&dictionary, 0};
    CandidateFinder finder;
    finder.find(&source, 1, o.operands[1], SIZE_MAX, o.prefix, candidates,
                o.explain ? &dropped : nullptr);
  }
  print(candidates, o.slots, o.big5, out);
  explain(dropped, o.slots, err);
  if (std::fflush(out) != 0) return 2;
  if (broken) return 2;
  return candidates.empty() ? 1 : 0;
}
