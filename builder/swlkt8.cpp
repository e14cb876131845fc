// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/swlkt8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "builder/progress.h"
#include "builder/workers.h"
#include "platform/fskind.h"
#include "textio/lreader.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Where column 3 of line begins once LF bytes count as blanks (the line
// step's rule), or the end of the line when it has no column 3.
const char* column3(const char* line) {
  const char* p = line;
  for (int column = 0; column < 2; ++column) {
    while (isBlank(*p)) ++p;
    while (*p && !isBlank(*p)) ++p;
  }
  while (isBlank(*p)) ++p;
  return p;
}

// Whether [from, to) holds a byte that is no blank.
bool hasText(const char* from, const char* to) {
  for (; from < to; ++from)
    if (!isBlank(*from)) return true;
  return false;
}

}  // namespace

void swlkt8_::reset(int reserve) {
  clear(reserve);
  steps_.reset();
  stepCapacity_ = 0;
  pool_.reset();
  idoption_.clear();
  outputoption_.clear();
  openingsLeft_ = maxOpenings_;
  bytesLeft_ = maxBytes_;
  bytesUsedUp_ = false;
}

void swlkt8_::limitincludes(int openings, unsigned long long bytes) {
  maxOpenings_ = openingsLeft_ = openings;
  maxBytes_ = bytesLeft_ = bytes;
  bytesUsedUp_ = false;
}

void swlkt8_::listen(ZdListener listener, void* context) {
  listener_ = listener;
  listenerContext_ = context;
}

void swlkt8_::note(ZdReason reason, const char* detail, long long line) {
  if (!listener_) return;
  listener_(ZdNote{file_, file_ ? (line ? line : fileline_) : 0, reason, detail}, listenerContext_);
}

void swlkt8_::noteJoinedLines(const char* line, bool skipped) {
  const char* lf = listener_ ? std::strchr(line, '\n') : nullptr;
  if (!lf) return;
  const char* const end = line + std::strlen(line);
  const char* const third = skipped ? line : column3(line);
  long long lost = 0;
  for (const char* next; lf; lf = next) {
    next = std::strchr(lf + 1, '\n');
    const char* const pieceEnd = next ? next : end;
    const char* const from = lf + 1 > third ? lf + 1 : third;
    if (from < pieceEnd && hasText(from, pieceEnd)) ++lost;
  }
  if (lost == 0) return;
  char detail[48];
  std::snprintf(detail, sizeof detail, "%lld such line%s", lost, lost == 1 ? "" : "s");
  note(skipped ? ZdReason::kLfInSkipped : ZdReason::kLfInColumn3, detail);
}

void swlkt8_::addline(const char* line) {
  if (!line_.reserve(std::strlen(line) + 1)) {
    note(ZdReason::kNoMemory);  // the copy cannot be made: the line adds nothing
    return;
  }
  line_.assign(line);
  linestep(line_.text());
}

swlkt8_::Step swlkt8_::classify(char* line) {
  Step step{};
  step.kind = Step::kNote;
  TwoColumns cols;
  const int columns = splitTwoColumns(line, &cols);
  if (columns < 2) {
    step.reason = columns == 0 ? ZdReason::kBlank : ZdReason::kOneColumn;
    return step;
  }
  char* const key = cols.first;
  char* const output = cols.second;
  if (key[0] == '#' && std::strncmp(key, "#include", 8) == 0) {
    step.kind = Step::kInclude;
    step.output = output;
    return step;
  }
  const size_t keyLength = cols.firstLength;
  if (key[0] == '/' && key[1] == '/') {
    step.reason = ZdReason::kCommentFirstSlashes;
  } else if (keyLength >= 2 && key[keyLength - 2] == '/' && key[keyLength - 1] == '/') {
    step.reason = ZdReason::kCommentEndSlashes;
  } else if (keyLength == 1 && key[0] == '/') {
    step.reason = ZdReason::kCommentSlash;
  } else if (output[0] == '/' && output[1] == '/') {
    step.reason = ZdReason::kCommentSecondSlashes;
  } else if (keyLength > kMaxKey) {
    step.reason = ZdReason::kKeyTooLong;
  } else {
    const size_t outputLength = cols.secondLength;
    if (outputLength > kMaxOutput) {
      step.reason = ZdReason::kOutputTooLong;
    } else if (keyLength + outputLength + 2 > kMaxBlock) {
      step.reason = ZdReason::kEntryTooLong;
    } else {
      step.kind = Step::kEntry;
      step.key = key;
      step.output = output;
      step.keyLength = static_cast<unsigned char>(keyLength);
      step.outputLength = static_cast<unsigned char>(outputLength);
    }
  }
  return step;
}

void swlkt8_::apply(const Step& step) {
  switch (step.kind) {
    case Step::kNote: return note(step.reason);
    case Step::kInclude: return include(step.output);
    case Step::kEntry:
      if (!store(step.key, step.keyLength, step.output, step.outputLength))
        note(full(1, step.keyLength + step.outputLength + 2) ? ZdReason::kTableFull
                                                             : ZdReason::kNoMemory);
      return;
  }
}

void swlkt8_::linestep(char* line) { apply(classify(line)); }

namespace {

// Fewer lines than this are not worth the threads.
constexpr int kLinesForWorkers = 1 << 14;
// Lines are shared out among the workers in runs of this many, taken as
// each worker gets to them.
constexpr int kShareLines = 1 << 12;

// Whether the line step would take line as an include line: its first
// column, the line ends counting as blanks, begins with "#include".
bool isIncludeLine(const char* line) {
  while (*line == ' ' || *line == '\t' || *line == '\r' || *line == '\n') ++line;
  return std::strncmp(line, "#include", 8) == 0;
}

}  // namespace

bool swlkt8_::addlines(char* const* lines, int count) {
  // Include lines are looked for first, on this thread: a glance at the
  // start of each line costs less than a round of the workers.
  for (int i = 0; i < count; ++i)
    if (isIncludeLine(lines[i])) return false;
  WorkerPool* const pool = count >= kLinesForWorkers ? workers(count) : nullptr;
  if (!pool) {
    for (int i = 0; i < count; ++i) linestep(lines[i]);
    return true;
  }
  // What the lines hold, kept from batch to batch; not zero-filled, so
  // that each worker touches the pages of its own share first.
  if (static_cast<size_t>(count) > stepCapacity_) {
    steps_.reset();
    steps_.reset(new (std::nothrow) Step[static_cast<size_t>(count)]);
    stepCapacity_ = steps_ ? static_cast<size_t>(count) : 0;
  }
  if (!steps_) {
    for (int i = 0; i < count; ++i) linestep(lines[i]);
    return true;
  }
  const int shares = (count + kShareLines - 1) / kShareLines;

  // Each share's lines classified, and what its entries need.
  std::vector<int> entriesOf(static_cast<size_t>(shares) + 1, 0);
  std::vector<size_t> bytesOf(static_cast<size_t>(shares) + 1, 0);
  pool->run(shares, [&](int share) {
    const int to = std::min(count, (share + 1) * kShareLines);
    int entries = 0;
    size_t bytes = 0;
    for (int i = share * kShareLines; i < to; ++i) {
      Step& step = steps_[static_cast<size_t>(i)];
      step = classify(lines[i]);
      if (step.kind == Step::kEntry) {
        ++entries;
        bytes += step.keyLength + step.outputLength + 2u;
      }
    }
    entriesOf[static_cast<size_t>(share) + 1] = entries;
    bytesOf[static_cast<size_t>(share) + 1] = bytes;
  });
  for (int share = 0; share < shares; ++share) {  // each share's start
    entriesOf[static_cast<size_t>(share) + 1] += entriesOf[static_cast<size_t>(share)];
    bytesOf[static_cast<size_t>(share) + 1] += bytesOf[static_cast<size_t>(share)];
  }
  const int total = entriesOf.back();
  const size_t totalBytes = bytesOf.back();

  // Room for every entry and block at once; when memory is short, the
  // entries go one at a time, as linestep() stores them.
  char* run = nullptr;
  if (full(total, static_cast<long long>(totalBytes)) || !entries_.growfor(total) ||
      (totalBytes > 0 && !(run = blocks_.allocateApart(totalBytes)))) {
    for (int i = 0; i < count; ++i) apply(steps_[static_cast<size_t>(i)]);
    return true;
  }
  wlkt1_* const storage = entries_.storage() + entries_.count();
  pool->run(shares, [&](int share) {
    const int to = std::min(count, (share + 1) * kShareLines);
    int position = entriesOf[static_cast<size_t>(share)];
    char* block = run + bytesOf[static_cast<size_t>(share)];
    for (int i = share * kShareLines; i < to; ++i) {
      const Step& step = steps_[static_cast<size_t>(i)];
      if (step.kind != Step::kEntry) continue;
      std::memcpy(block, step.key, step.keyLength + 1u);
      std::memcpy(block + step.keyLength + 1, step.output, step.outputLength + 1u);
      wlkt1_ entry{};
      entry.number = counter_ + position;
      entry.text = block;
      entry.keylength = step.keyLength;
      entry.outputlength = step.outputLength;
      storage[position++] = entry;
      block += step.keyLength + step.outputLength + 2;
    }
  });
  entries_.extend(total);
  counter_ += total;
  blockbytes_ += static_cast<long long>(totalBytes);
  if (listener_) {
    for (int i = 0; i < count; ++i) {
      const Step& step = steps_[static_cast<size_t>(i)];
      if (step.kind == Step::kNote) note(step.reason);
    }
  }
  return true;
}

void swlkt8_::include(char* target) {
  if (*target == '"' || *target == '<') ++target;
  if (!*target) return note(ZdReason::kIncludeEmpty);
  size_t length = std::strlen(target);
  if (target[length - 1] == '"' || target[length - 1] == '>') target[--length] = '\0';
  if (length > 3 && target[0] == 'o' && target[1] == '=') {
    outputoption_.assign(target + 2);
    ++optionsSet_;
    return note(ZdReason::kOutputOption, outputoption_.text());
  }
  if (length > 3 && std::strncmp(target, "id=", 3) == 0) {
    idoption_.assign(target + 3);
    ++optionsSet_;
    return note(ZdReason::kIdOption, idoption_.text());
  }
  addfile(target);
}

int swlkt8_::addfile(const char* path) {
  const int before = count();
  if (!*path) {
    note(ZdReason::kIncludeEmpty);
    return 0;
  }
  if (depth_ >= kMaxIncludeDepth) {
    note(ZdReason::kIncludeTooDeep, path);
    return 0;
  }
  if (bytesUsedUp_) {
    note(ZdReason::kIncludeCapBytes, path);
    return 0;
  }
  if (openingsLeft_ <= 0) {
    note(ZdReason::kIncludeCapFiles, path);
    return 0;
  }
  --openingsLeft_;
  lreader reader;
  FileIdentity identity;
  if (!reader.open(path, nullptr) || !fileIdentity(reader.isopen(), &identity)) {
    note(ZdReason::kIncludeMissing, path);
    return 0;
  }
  // A file of /proc or /sys may block a read for ever (/proc/kmsg) or
  // never end; none of them is a phrase table.
  if (isOnPseudoFileSystem(reader.isopen())) {
    note(ZdReason::kIncludePseudoFile, path);
    return 0;
  }
  for (int i = 0; i < depth_; ++i) {
    if (reading_[i] == identity) {
      note(ZdReason::kIncludeCycle, path);
      return 0;
    }
  }

  reading_[depth_++] = identity;
  const char* const outerFile = file_;
  const long long outerLine = fileline_;
  const int optionsBefore = optionsSet_;
  file_ = path;
  fileline_ = 0;
  reader.budget(&bytesLeft_);
  chars line;
  // lreader::nextline's walk, taken apart so that the lines it passes
  // over can be told about.
  for (;;) {
    line.clear();
    const long long lineBefore = reader.lineno();
    reader.readline(line);
    fileline_ = reader.lineno();
    if (reader.overbudget()) {
      bytesUsedUp_ = true;  // the line in hand is incomplete: it goes too
      note(ZdReason::kIncludeCapBytes);
      break;
    }
    const char* const text = line.text();
    if (!text || !*text || (text[0] == '/' && text[1] == '/')) {
      if (fileline_ > lineBefore) {
        if (reader.cut()) note(ZdReason::kNulCut);
        note(ZdReason::kReaderSkipped);
        if (text) noteJoinedLines(text, true);
      }
      if (reader.ateof()) break;
      continue;
    }
    if (reader.cut()) note(ZdReason::kNulCut);
    if (text[0] == '#') {
      note(ZdReason::kHashSkipped);
      noteJoinedLines(text, true);
      continue;
    }
    noteJoinedLines(text, false);
    linestep(line.text());
    StepProgress();
    if (bytesUsedUp_) break;  // a nested include used up the bytes: reading stops
  }
  file_ = outerFile;
  fileline_ = outerLine;
  --depth_;
  const int added = count() - before;
  if (added == 0 && optionsSet_ == optionsBefore && !bytesUsedUp_)
    note(ZdReason::kIncludeAddsNothing, path);
  return added;
}

const char* swlkt8_::target(const char* name) const {
  return outputoption_.isempty() ? name : outputoption_.text();
}

int swlkt8_::writezd(const char* name, const char* id, bool empty) {
  if (!idoption_.isempty()) id = idoption_.text();
  const bool named = outputoption_.isempty();
  return empty ? writeAndEmpty(target(name), id, named) : write(target(name), id, named);
}
