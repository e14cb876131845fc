// SPDX-License-Identifier: LGPL-2.1-or-later
// libFuzzer target for the line step and the line reader: any bytes, as
// edited text and as an included file, must leave a consistent table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/swlkt8.h"
#include "textio/lreader.h"
#include "textio/textlines.h"

namespace {

void addLine(char* line, void* context) { static_cast<swlkt8_*>(context)->addline(line); }

void check(const swlkt8_& builder) {
  for (int i = 0; i < builder.count(); ++i) {
    const wlkt1_& entry = builder.at(i);
    const size_t key = std::strlen(entry.key()), output = std::strlen(entry.output());
    if (key == 0 || key > 32 || output == 0 || output > 64 || key + output > 94) std::abort();
  }
}

const std::string& scratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/qisong-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As edited text, cut into lines the way the editor counts them.
  {
    swlkt8_ builder;
    std::vector<char> bytes(data, data + size);
    TextLines lines(addLine, &builder);
    lines.feed(bytes.data(), bytes.size());
    lines.finish();
    check(builder);
    builder.setorder(size ? static_cast<char>('1' + data[0] % 3) : '1');
    builder.sort();
    for (int i = 1; i < builder.count(); ++i)
      if (builder.at(i).number == builder.at(i - 1).number) std::abort();
  }
  // As an included file, read by the line reader.
  {
    std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    swlkt8_ builder;
    builder.listen([](const ZdNote&, void*) {}, nullptr);  // the notes' own scans run too
    builder.limitincludes(4, size / 2);  // and the byte allowance runs out part way
    builder.addfile(scratchFile().c_str());
    check(builder);
    lreader reader;
    chars line;
    reader.open(scratchFile().c_str(), nullptr);
    int lines = 0;
    while (reader.nextline(line)) {
      const char* text = line.text();
      if (!text || !*text || (text[0] == '/' && text[1] == '/') || std::strchr(text, '\r'))
        std::abort();
      if (++lines > static_cast<int>(size) + 1) std::abort();
    }
  }
  return 0;
}
