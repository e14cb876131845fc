#include "tools/zdbuild.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "builder/builder.h"
#include "editor/slotnames.h"
#include "platform/paths.h"
#include "textio/textlines.h"

namespace {

const char kUsage[] =
    "usage: zdbuild [--order=qs|py|ib|1|2|3] [--id=TEXT] --output=FILE.zd [--explain] FILE...\n"
    "       zdbuild --slot=N [--explain]\n";

const char kHelp[] =
    "Builds phrase tables into a sorted .zd dictionary, as the editor's F3 does.\n"
    "\n"
    "  --order=ORDER   qs (1, the default), py (2) or ib (3)\n"
    "  --id=TEXT       header id; without it the order gives one\n"
    "  --output=FILE   the dictionary to write\n"
    "  --slot=N        build slot N (1-30) of the install directory with its order and id\n"
    "  --explain       list on standard error every line that added nothing, and why\n"
    "  FILE            a phrase table; - reads standard input\n";

struct Options {
  char order = '1';
  bool haveId = false;
  std::string id;
  std::string output;
  std::vector<std::string> files;
  int slot = 0;
  bool explain = false;
  bool help = false;
};

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool parseOrder(std::string_view value, char* order) {
  if (value == "qs" || value == "1") *order = '1';
  else if (value == "py" || value == "2") *order = '2';
  else if (value == "ib" || value == "3") *order = '3';
  else return false;
  return true;
}

bool parseSlot(std::string_view value, int* slot) {
  if (value.empty() || value.size() > 2) return false;
  int n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *slot = n;
  return n >= 1 && n <= kSlotCount;
}

// Returns an error message, or null when the arguments make sense.
const char* parse(int argc, char** argv, Options* o) {
  bool haveOrder = false, onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (onlyFiles || arg == "-" || !startsWith(arg, "-")) {
      o->files.emplace_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--explain") {
      o->explain = true;
    } else if (startsWith(arg, "--order=")) {
      if (!parseOrder(arg.substr(8), &o->order)) return "unknown order (qs, py, ib, 1, 2 or 3)";
      haveOrder = true;
    } else if (startsWith(arg, "--id=")) {
      o->haveId = true;
      o->id = arg.substr(5);
    } else if (startsWith(arg, "--output=")) {
      o->output = arg.substr(9);
      if (o->output.empty()) return "--output needs a file name";
    } else if (startsWith(arg, "--slot=")) {
      if (!parseSlot(arg.substr(7), &o->slot)) return "--slot needs a number from 1 to 30";
    } else {
      return "unknown option";
    }
  }
  if (o->help) return nullptr;
  if (o->slot) {
    if (haveOrder || o->haveId || !o->output.empty() || !o->files.empty())
      return "--slot takes no files and no other options but --explain";
    return nullptr;
  }
  if (o->output.empty()) return "--output is missing";
  if (o->files.empty()) return "no input file";
  return nullptr;
}

// What the listener needs to say where a top-level line came from.
struct Source {
  const char* name = "";
  long line = 0;
  std::FILE* err = nullptr;
};

void explainNote(const ZdNote& note, void* context) {
  const Source& source = *static_cast<Source*>(context);
  if (note.file) {
    std::fprintf(source.err, "%s:%lld: %s", note.file, note.line, reasonText(note.reason));
  } else {
    std::fprintf(source.err, "%s:%ld: %s", source.name, source.line, reasonText(note.reason));
  }
  if (note.detail) std::fprintf(source.err, ": %s", note.detail);
  std::fputc('\n', source.err);
}

void addLine(char* line, void* context) {
  ++static_cast<Source*>(context)->line;
  ZdAddLine(line);
}

// Hands every line of one input to the builder. Returns false with errno
// set when it could not be read.
bool addInput(const std::string& name, std::FILE* in, Source* source) {
  std::FILE* file = in;
  if (name != "-") {
    file = std::fopen(hostPath(name.c_str()).c_str(), "rb");
    if (!file) return false;
  }
  source->name = name.c_str();
  source->line = 0;
  textlines lines(addLine, source);
  std::vector<char> chunk(1 << 20);
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    if (got > 0) lines.feed(chunk.data(), got);
    if (got < chunk.size()) {
      if (std::ferror(file)) ok = false;
      break;
    }
  }
  const int reason = errno;
  lines.finish();
  if (file != in) std::fclose(file);
  errno = reason;
  return ok;
}

}  // namespace

int runZdbuild(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  Options options;
  if (const char* problem = parse(argc, argv, &options)) {
    std::fprintf(err, "zdbuild: %s\n%s", problem, kUsage);
    return 2;
  }
  if (options.help) {
    std::fprintf(out, "%s\n%s", kUsage, kHelp);
    return 0;
  }

  chars slotOutput, slotId;
  if (options.slot) {
    const char drive = systemDriveLetter();
    options.files.assign(1, ifn4slot(options.slot, drive).text());
    slotOutput = ofn4slot(options.slot, drive);
    slotId = id4slot(options.slot);
    options.output = slotOutput.text();
    options.order = order4slot(options.slot);
  }
  const char* id = options.slot ? slotId.text() : options.haveId ? options.id.c_str() : nullptr;

  Source source;
  source.err = err;
  ZdListen(options.explain ? explainNote : nullptr, &source);
  ZdReset(0);
  for (const std::string& name : options.files) {
    if (!addInput(name, in, &source)) {
      std::fprintf(err, "zdbuild: error: %s: %s\n", name.c_str(), std::strerror(errno));
      ZdListen(nullptr, nullptr);
      return 1;
    }
  }
  ZdListen(nullptr, nullptr);
  ZdSort(options.order);
  const std::string target = ZdTarget(options.output.c_str());
  errno = 0;
  if (!ZdWrite(options.output.c_str(), id)) {
    std::fprintf(err, "zdbuild: error: %s: cannot write the dictionary: %s\n", target.c_str(),
                 errno ? std::strerror(errno) : "unknown reason");
    return 1;
  }
  std::fprintf(out, "%d entries written to %s\n", ZdCount(), target.c_str());
  return 0;
}
