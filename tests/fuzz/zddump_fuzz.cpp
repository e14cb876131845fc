// SPDX-License-Identifier: LGPL-2.1-or-later
// zddump's reader on any bytes, from a regular file (whose length it knows
// before reading) and from a stream (whose length it does not): both must
// agree with the format's own check of the whole file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/zdformat.h"
#include "tools/zddump.h"

namespace {

const std::string& scratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/qisong-zddump-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

int dump(const char* name, std::FILE* in) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  char program[] = "zddump";
  std::string argument = name;
  char* argv[] = {program, argument.data(), nullptr};
  return runZddump(2, argv, in, sink, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Well formed as zddump takes it: the format's own check, and no key that
  // holds a NUL byte (which no phrase table can give).
  ZdFileView view;
  bool wellFormed = parseZd(data, size, &view).empty();
  for (size_t i = 0; wellFormed && i < view.entries.size(); ++i)
    wellFormed = !std::memchr(view.entries[i].key, 0, view.entries[i].keyLength);

  std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const int fromFile = dump(scratchFile().c_str(), nullptr);

  std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size ? size : 1, "rb");
  if (!stream) return 0;
  if (size == 0) std::fgetc(stream);  // at its end at once
  const int fromStream = dump("-", stream);
  std::fclose(stream);

  if ((fromFile == 0) != wellFormed || fromStream != fromFile) std::abort();
  return 0;
}
