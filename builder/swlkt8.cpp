#include "builder/swlkt8.h"

#include <cstring>

#include "builder/progress.h"
#include "textio/lreader.h"

void swlkt8_::reset(int reserve) {
  clear(reserve);
  idoption_.clear();
  outputoption_.clear();
}

void swlkt8_::listen(ZdListener listener, void* context) {
  listener_ = listener;
  listenerContext_ = context;
}

void swlkt8_::note(ZdReason reason, const char* detail, int line) {
  if (!listener_) return;
  listener_(ZdNote{file_, file_ ? (line ? line : fileline_) : 0, reason, detail}, listenerContext_);
}

void swlkt8_::addline(const char* line) {
  if (!line_.reserve(static_cast<int>(std::strlen(line)) + 1)) {
    note(ZdReason::kNoMemory);  // the copy cannot be made: the line adds nothing
    return;
  }
  line_.assign(line);
  linestep(line_.text());
}

void swlkt8_::linestep(char* line) {
  const int columns = cols_.split(line, 3, ' ');
  if (columns < 2) {
    note(columns == 0 ? ZdReason::kBlank : ZdReason::kOneColumn);
    return;
  }
  char* const key = cols_.at(0);
  char* const output = cols_.at(1);
  if (key[0] == '#' && std::strncmp(key, "#include", 8) == 0) {
    include(output);
    return;
  }
  const size_t keyLength = std::strlen(key);
  if (key[0] == '/' && key[1] == '/') return note(ZdReason::kCommentFirstSlashes);
  if (keyLength >= 2 && key[keyLength - 2] == '/' && key[keyLength - 1] == '/')
    return note(ZdReason::kCommentEndSlashes);
  if (keyLength == 1 && key[0] == '/') return note(ZdReason::kCommentSlash);
  if (output[0] == '/' && output[1] == '/') return note(ZdReason::kCommentSecondSlashes);
  if (keyLength > kMaxKey) return note(ZdReason::kKeyTooLong);
  const size_t outputLength = std::strlen(output);
  if (outputLength > kMaxOutput) return note(ZdReason::kOutputTooLong);
  if (!store(key, keyLength, output, outputLength))
    note(keyLength + outputLength + 2 > kMaxBlock ? ZdReason::kEntryTooLong : ZdReason::kNoMemory);
}

void swlkt8_::include(char* target) {
  if (*target == '"' || *target == '<') ++target;
  if (!*target) return note(ZdReason::kIncludeEmpty);
  size_t length = std::strlen(target);
  if (target[length - 1] == '"' || target[length - 1] == '>') target[--length] = '\0';
  if (length > 3 && target[0] == 'o' && target[1] == '=') {
    outputoption_.assign(target + 2);
    return note(ZdReason::kOutputOption, outputoption_.text());
  }
  if (length > 3 && std::strncmp(target, "id=", 3) == 0) {
    idoption_.assign(target + 3);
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
  lreader reader;
  FileIdentity identity;
  if (!reader.open(path, nullptr) || !GetFileIdentity(reader.isopen(), &identity)) {
    note(ZdReason::kIncludeMissing, path);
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
  const int outerLine = fileline_;
  file_ = path;
  fileline_ = 0;
  chars line;
  int seen = 0;  // physical lines accounted for
  while (reader.nextline(line)) {
    fileline_ = reader.lineno();
    while (++seen < fileline_) note(ZdReason::kReaderSkipped, nullptr, seen);
    if (line.text()[0] == '#') {
      note(ZdReason::kHashSkipped);
      continue;
    }
    linestep(line.text());
    StepProgress();
  }
  while (++seen <= reader.lineno()) note(ZdReason::kReaderSkipped, nullptr, seen);
  file_ = outerFile;
  fileline_ = outerLine;
  --depth_;
  return count() - before;
}

const char* swlkt8_::target(const char* name) const {
  return outputoption_.isempty() ? name : outputoption_.text();
}

int swlkt8_::writezd(const char* name, const char* id) {
  if (!idoption_.isempty()) id = idoption_.text();
  return write(target(name), id);
}
