// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/zdbuild.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "builder/builder.h"
#include "layout/layout.h"
#include "layout/slotnames.h"
#include "platform/cores.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "textio/textlines.h"
#include "tools/options.h"
#ifdef _WIN32
#include "platform/library.h"
#include "zdflag/qs32zd.h"
#else
#include "zdflag/flagsection.h"
#endif

namespace {

// Tells a running input method that its dictionaries changed, as the
// editor's builds do.
#ifdef _WIN32
// The flag lives in the library's shared section. Only the system
// directory's copy is loaded: a bare name would also search the current
// directory, where a phrase pack from elsewhere may have put a library of
// its own.
void raiseChangedFlag() {
  const std::string system = systemDirectory();
  if (system.empty()) return;
  const HMODULE library = LoadLibraryA((system + "\\" + kFlagLibraryName).c_str());
  if (!library) return;
  if (const auto set =
          reinterpret_cast<SetZDchangedProc>(GetProcAddress(library, MAKEINTRESOURCEA(2))))
    set(1);
  FreeLibrary(library);
}
#else
// The flag's page is raised directly, the library never loaded: no check
// can tell a damaged library's code from sound code.
void raiseChangedFlag() {
  SharedSection section = mapFlagSection();
  if (section.shared) storeFlag(section, 1);
  unmapSharedSection(section);
}
#endif

const char kUsage[] =
    "usage: zdbuild [--order=qs|py|ib|1|2|3] [--id=TEXT] --output=FILE.zd [--explain] FILE...\n"
    "       zdbuild --slot=N [--explain]\n"
    "       zdbuild --paths\n";

const char kHelp[] =
    "Builds phrase tables into a sorted .zd dictionary, as the editor's F3 does.\n"
    "\n"
    "  --order=ORDER   qs (1, the default), py (2) or ib (3)\n"
    "  --id=TEXT       header id; without it the order gives one\n"
    "  --output=FILE   the dictionary to write\n"
    "  --slot=N        build slot N (1-30) of the install directory with its order and id,\n"
    "                  reading relative include paths from there as the editor does\n"
    "  --explain       list on standard error every line that added nothing, and why\n"
    "  --paths         print the host paths of the install directory and the system\n"
    "                  directory, one a line (the second empty when there is none)\n"
    "  FILE            a phrase table; - reads standard input\n"
    "  --version       print the version and the licence\n"
    "\n"
    "Large tables are read, sorted and written on the idle cores the process may\n"
    "use; the dictionary is the same byte for byte on any number of them.\n"
    "\n"
    "Exit status: 0 written, 1 an input could not be read or the dictionary not\n"
    "written (--paths: no home folder for the drives), 2 bad arguments, 4 this\n"
    "help, the version or the paths could not be written.\n";

struct Options {
  char order = '1';
  bool haveId = false;
  std::string id;
  std::string output;
  std::vector<std::string> files;
  int slot = 0;
  bool explain = false;
  bool paths = false;
  bool help = false;
  bool version = false;
};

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

// Returns an error message, or "" when the arguments make sense.
std::string parse(int argc, char** argv, Options* o) {
  bool haveOrder = false;
  const std::string problem = readArguments(
      argc, argv,
      {{"--explain"},
       {"--paths"},
       {"--order", true},
       {"--id", true},
       {"--output", true},
       {"--slot", true}},
      &o->files, [&](std::string_view name, std::string_view value) -> std::string {
        if (name == "--help") {
          o->help = true;
        } else if (name == "--version") {
          o->version = true;
        } else if (name == "--explain") {
          o->explain = true;
        } else if (name == "--paths") {
          o->paths = true;
        } else if (name == "--order") {
          if (!parseOrder(value, &o->order)) return unknownOrder(value);
          haveOrder = true;
        } else if (name == "--id") {
          o->haveId = true;
          o->id = value;
        } else if (name == "--output") {
          o->output = value;
          if (o->output.empty()) return "--output needs a file name";
        } else if (name == "--slot") {
          if (!parseSlot(value, &o->slot))
            return "--slot needs a number from 1 to 30, not '" + std::string(value) + "'";
        }
        return {};
      });
  if (!problem.empty()) return problem;
  if (o->help || o->version) return {};
  if (o->paths) {
    if (argc != 2) return "--paths takes no files and no other options";
    return {};
  }
  if (o->slot) {
    if (haveOrder || o->haveId || !o->output.empty() || !o->files.empty())
      return "--slot takes no files and no other options but --explain";
    return {};
  }
  if (o->output.empty()) return "--output is missing";
  if (o->files.empty()) return "no input file";
  return {};
}

// A line of the inputs longer than this stops the build: a phrase table
// has short lines, and an endless stream without line ends (/dev/zero)
// would otherwise be read for ever.
constexpr size_t kMaxInputLine = size_t{256} << 20;

// What the listener needs to say where a top-level line came from, and
// what it heard that decides the outcome.
struct Source {
  const char* name = "";
  long long line = 0;
  std::FILE* err = nullptr;
  bool explain = false;
  const TextLines* lines = nullptr;
  long long unstored = 0;  // lines whose entry memory could not hold
  long long overfull = 0;  // lines whose entry the full table could not take
  bool warnedFiles = false, warnedBytes = false;
};

void printNote(const Source& source, const ZdNote& note) {
  if (note.file) {
    std::fprintf(source.err, "%s:%lld: %s", note.file, note.line, reasonText(note.reason));
  } else {
    std::fprintf(source.err, "%s:%lld: %s", source.name, source.line, reasonText(note.reason));
  }
  if (note.detail) std::fprintf(source.err, ": %s", note.detail);
  std::fputc('\n', source.err);
}

void hearNote(const ZdNote& note, void* context) {
  Source& source = *static_cast<Source*>(context);
  if (note.reason == ZdReason::kNoMemory) ++source.unstored;
  if (note.reason == ZdReason::kTableFull) ++source.overfull;
  if (source.explain) return printNote(source, note);
  // A build cut short by a limit is said even without --explain.
  bool* warned = note.reason == ZdReason::kIncludeCapFiles   ? &source.warnedFiles
                 : note.reason == ZdReason::kIncludeCapBytes ? &source.warnedBytes
                                                             : nullptr;
  if (warned && !*warned) {
    *warned = true;
    std::fputs("zdbuild: warning: ", source.err);
    printNote(source, note);
  }
}

// A phrase table's lines are rarely shorter than this.
constexpr size_t kUsualLineBytes = 16;

// Input is read in pieces of this size.
constexpr size_t kPiece = size_t{4} << 20;

// The lines of one piece of input, gathered so that the builder can take
// them together. A line that ran across two pieces lies in the splitter's
// own buffer, which the next line reuses, so it is kept in a copy.
struct Batch {
  const char* piece = nullptr;
  size_t pieceBytes = 0;
  std::vector<char*> lines;
  std::deque<std::string> copies;
};

// The splitter's sink while lines are gathered: context is the Batch* that
// takes them.
void gatherLine(char* line, void* context) {
  Batch& batch = **static_cast<Batch**>(context);
  const auto at = reinterpret_cast<uintptr_t>(line);
  const auto piece = reinterpret_cast<uintptr_t>(batch.piece);
  if (at < piece || at >= piece + batch.pieceBytes) {
    batch.copies.emplace_back(line);
    line = batch.copies.back().data();
  }
  batch.lines.push_back(line);
}

// The splitter's sink with --explain, which tells of each line as it comes.
void addLine(char* line, void* context) {
  Source& source = *static_cast<Source*>(context);
  ++source.line;
  if (source.explain && source.lines->cut())
    printNote(source, ZdNote{nullptr, 0, ZdReason::kNulCut, nullptr});
  ZdAddLine(line);
}

// Hands the gathered lines to the builder: all at once, or one at a time
// when one of them is an include line, whose notes need its line number.
void addBatch(Source& source, Batch& batch) {
  if (ZdAddLines(batch.lines.data(), static_cast<int>(batch.lines.size()))) {
    source.line += static_cast<long long>(batch.lines.size());
  } else {
    for (char* line : batch.lines) {
      ++source.line;
      ZdAddLine(line);
    }
  }
  batch.lines.clear();
  batch.copies.clear();
}

// One piece of input as read, and the lines it completed.
struct Piece {
  // Not zero-filled: only the pages that a read fills are ever touched.
  std::unique_ptr<char[]> bytes{new char[kPiece]};
  Batch batch;
  size_t got = 0;
  int error = 0;    // errno of a failed read
  bool fed = true;  // false: a line went over the limit
};

// A piece is read in stretches of this size when a thread reads ahead.
constexpr size_t kStretch = kPiece / 16;

// Reads a piece into bytes on a thread of its own, a stretch at a time,
// while this one hands each stretch to the splitter; fills piece's count,
// error and fed as the plain read does. Returns false, having read
// nothing, when no thread could be started.
bool readAndFeed(std::FILE* file, char* bytes, TextLines& lines, Piece* piece) {
  std::mutex mutex;
  std::condition_variable arrived;
  size_t got = 0;
  bool done = false;
  int error = 0;
  // Room for the lines of a full piece of usual lines: its size is not
  // known yet, and pages that no line reaches stay untouched.
  piece->batch.lines.reserve(kPiece / kUsualLineBytes + 1);
  std::thread reader;
  try {
    reader = std::thread([&] {
      for (size_t at = 0;;) {
        const size_t stretch = std::fread(bytes + at, 1, kStretch, file);
        at += stretch;
        const bool last = stretch < kStretch || at == kPiece;
        const int failed = stretch < kStretch && std::ferror(file) ? errno : 0;
        {
          std::lock_guard lock(mutex);
          got = at;
          done = last;
          error = failed;
        }
        arrived.notify_one();
        if (last) return;
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  size_t fed = 0;
  bool fine = true;
  for (bool last = false; !last;) {
    size_t have;
    {
      std::unique_lock lock(mutex);
      arrived.wait(lock, [&] { return got > fed || done; });
      have = got;
      last = done;
    }
    if (fine && have > fed) fine = lines.feed(bytes + fed, have - fed);
    fed = have;
  }
  reader.join();
  piece->got = got;
  piece->error = error;
  piece->fed = fine;
  return true;
}

std::string overlongLine(const TextLines& lines) {
  return "line " + std::to_string(lines.lines() + 1) + " is longer than " +
         std::to_string(kMaxInputLine >> 20) + " MiB";
}

// Hands every line of one input to the builder. Returns "" or what went
// wrong. Without --explain the next piece is read and split on a thread of
// its own while the builder takes the lines of the last.
std::string addInput(const std::string& name, std::FILE* in, Source* source) {
  std::FILE* file = in;
  if (name != "-") {
    file = std::fopen(hostPath(name.c_str()).c_str(), "rb");
    if (!file) return std::strerror(errno);
  }
  source->name = name.c_str();
  source->line = 0;
  std::string problem;
  if (source->explain) {
    TextLines lines(addLine, source);
    lines.limit(kMaxInputLine);
    source->lines = &lines;
    Piece piece;
    for (;;) {
      const size_t got = std::fread(piece.bytes.get(), 1, kPiece, file);
      if (got > 0 && !lines.feed(piece.bytes.get(), got)) {
        problem = overlongLine(lines);
        break;
      }
      if (got < kPiece) {
        if (std::ferror(file)) problem = std::strerror(errno);
        break;
      }
    }
    if (problem.empty()) lines.finish();
    source->lines = nullptr;
  } else {
    Batch* gathering = nullptr;
    TextLines lines(gatherLine, &gathering);
    lines.limit(kMaxInputLine);
    Piece pieces[2];
    // With a core to spare, a piece is read on a thread of its own a
    // stretch ahead of the splitter, which cuts each stretch as it comes.
    const bool readAhead = idleCores() >= 2;
    auto read = [&](Piece& piece) {
      char* const bytes = piece.bytes.get();
      piece.batch.piece = bytes;
      piece.batch.pieceBytes = kPiece;  // the lines lie in the bytes read so far
      gathering = &piece.batch;
      if (readAhead && readAndFeed(file, bytes, lines, &piece)) {
        piece.batch.pieceBytes = piece.got;
        return;
      }
      piece.got = std::fread(bytes, 1, kPiece, file);
      piece.error = piece.got < kPiece && std::ferror(file) ? errno : 0;
      piece.batch.pieceBytes = piece.got;
      // Room for the lines of a table of usual lines at once, not by doubling.
      piece.batch.lines.reserve(piece.got / kUsualLineBytes + 1);
      piece.fed = piece.got == 0 || lines.feed(bytes, piece.got);
    };
    read(pieces[0]);
    for (int i = 0;; ++i) {
      Piece& piece = pieces[i % 2];
      const bool more = piece.fed && piece.got == kPiece;
      std::future<void> next;
      if (more) {
        Piece& after = pieces[(i + 1) % 2];
        try {
          next = std::async(std::launch::async, [&read, &after] { read(after); });
        } catch (const std::system_error&) {
          read(after);  // no thread for it: read it now
        }
      }
      addBatch(*source, piece.batch);
      if (next.valid()) next.get();
      if (!piece.fed) {
        problem = overlongLine(lines);
        break;
      }
      if (!more) {
        if (piece.error) problem = std::strerror(piece.error);
        if (problem.empty()) {
          piece.batch.pieceBytes = 0;
          gathering = &piece.batch;
          lines.finish();
          addBatch(*source, piece.batch);
        }
        break;
      }
    }
  }
  if (file != in) std::fclose(file);
  return problem;
}

// Runs in the install directory while it lives, as the editor does, so that
// relative include paths of a slot's text mean the same in both.
class InstallDirectory {
 public:
  bool enter(char drive, std::string* problem) {
    const std::string windows = installDirectory(drive).text();
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    if (!error) std::filesystem::current_path(hostPath(windows.c_str()), error);
    if (error) {
      *problem = windows + ": " + error.message();
      return false;
    }
    entered_ = true;
    return true;
  }
  ~InstallDirectory() {
    std::error_code ignored;
    if (entered_) std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};

// The install directory and the system directory as this host has them,
// for the scripts, which keep no rule of their own.
int printPaths(std::FILE* out, std::FILE* err) {
  const char drive = systemDriveLetter();
  const std::string install = hostPath(installDirectory(drive).text());
  const std::string system = systemDirectory();
  const std::string systemHost = system.empty() ? std::string() : hostPath(system.c_str());
  if (install.empty() || (!system.empty() && systemHost.empty())) {
    std::fputs("zdbuild: error: no home folder to keep the drives in: set HOME or QISONG_DRIVES\n",
               err);
    return kExitFailed;
  }
  if (install.find('\n') != std::string::npos || systemHost.find('\n') != std::string::npos) {
    std::fputs("zdbuild: error: the drives' folder has a line end in its name\n", err);
    return kExitFailed;
  }
  std::fprintf(out, "%s\n%s\n", install.c_str(), systemHost.c_str());
  return std::fflush(out) == 0 && !std::ferror(out) ? kExitOk : kExitOutput;
}

int build(Options& options, std::FILE* in, std::FILE* out, std::FILE* err) {
  chars slotOutput, slotId;
  InstallDirectory installDirectory;
  if (options.slot) {
    const char drive = systemDriveLetter();
    options.files.assign(1, ifn4slot(options.slot, drive).text());
    slotOutput = ofn4slot(options.slot, drive);
    slotId = id4slot(options.slot);
    options.output = slotOutput.text();
    options.order = order4slot(options.slot);
    std::string problem;
    if (!installDirectory.enter(drive, &problem)) {
      std::fprintf(err, "zdbuild: error: %s\n", problem.c_str());
      return kExitFailed;
    }
  }
  const char* id = options.slot ? slotId.text() : options.haveId ? options.id.c_str() : nullptr;

  // A slot's table is read as the editor reads it: only a regular file, so
  // a FIFO put in its place cannot hang the build.
  if (options.slot) {
    const char* table = options.files.front().c_str();
    const HFILE file = _lopen(table, OF_READ);
    if (file == HFILE_ERROR) {
      std::fprintf(err, "zdbuild: error: %s: %s\n", table,
                   errno == EINVAL ? "not a regular file" : std::strerror(errno));
      return kExitFailed;
    }
    _lclose(file);
  }

  Source source;
  source.err = err;
  source.explain = options.explain;
  ZdListen(hearNote, &source);
  ZdReset(0);
  for (const std::string& name : options.files) {
    const std::string problem = addInput(name, in, &source);
    if (!problem.empty()) {
      std::fprintf(err, "zdbuild: error: %s: %s\n", name.c_str(), problem.c_str());
      ZdListen(nullptr, nullptr);
      return kExitFailed;
    }
  }
  ZdListen(nullptr, nullptr);
  if (source.overfull > 0) {
    std::fprintf(err,
                 "zdbuild: error: the table is larger than one build may hold (2 GiB of entries): "
                 "%lld entries could not be stored; no dictionary written\n",
                 source.overfull + source.unstored);
    return kExitFailed;
  }
  if (source.unstored > 0) {
    std::fprintf(
        err,
        "zdbuild: error: out of memory: %lld entries could not be stored; no dictionary written\n",
        source.unstored);
    return kExitFailed;
  }
  ZdSort(options.order);
  const std::string target = ZdTarget(options.output.c_str());
  const int entries = ZdCount();
  errno = 0;
  if (!ZdWriteAndEmpty(options.output.c_str(), id)) {
    const char* problem = ZdWriteProblem();
    if (!problem) problem = errno ? std::strerror(errno) : "unknown reason";
    std::fprintf(err, "zdbuild: error: %s: cannot write the dictionary: %s%s\n", target.c_str(),
                 problem, target != options.output ? " (named by an o= include line)" : "");
    return kExitFailed;
  }
  std::fprintf(out, "%d entries written to %s\n", entries, target.c_str());
  raiseChangedFlag();
  return kExitOk;
}

}  // namespace

int runZdbuild(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  try {
    Options options;
    if (const std::string problem = parse(argc, argv, &options); !problem.empty()) {
      std::fprintf(err, "zdbuild: %s\n%s", problem.c_str(), kUsage);
      return kExitUsage;
    }
    if (options.help) {
      std::fprintf(out, "%s\n%s", kUsage, kHelp);
      return std::fflush(out) == 0 && !std::ferror(out) ? kExitOk : kExitOutput;
    }
    if (options.version) return printVersion("zdbuild", out) ? kExitOk : kExitOutput;
    if (options.paths) return printPaths(out, err);
    return build(options, in, out, err);
  } catch (const std::bad_alloc&) {
    ZdListen(nullptr, nullptr);
    std::fputs("zdbuild: error: out of memory; no dictionary written\n", err);
    return kExitFailed;
  }
}
