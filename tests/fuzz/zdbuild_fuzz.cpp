// SPDX-License-Identifier: LGPL-2.1-or-later
// zdbuild's road on any phrase text: the text cut into lines as zdbuild
// cuts it, each handed to the builder operations, then sorted in the order
// the first byte picks and written; what is written must read back whole.
// Includes and "o=" stay inside a private working folder, where a small
// phrase file and the last dictionary written are there to be included.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/zdformat.h"
#include "textio/textlines.h"

namespace {

// A line that would reach outside the working folder: an include line
// naming a path. Bare names stay in it.
bool leavesTheFolder(const char* line) {
  return std::strstr(line, "#include") &&
         (std::strchr(line, '/') || std::strchr(line, '\\') || std::strchr(line, ':'));
}

void addLine(char* line, void*) {
  if (!leavesTheFolder(line)) ZdAddLine(line);
}

bool enterWorkingFolder() {
  char name[] = "/tmp/qisong-zdbuild-fuzz-XXXXXX";
  if (!mkdtemp(name) || chdir(name) != 0) return false;
  setenv("QISONG_DRIVES", name, 1);
  std::FILE* phrases = std::fopen("a.txt", "wb");
  if (!phrases) return false;
  std::fputs("ka a1\r\nkb b1\r\n#include <a.txt>\r\n//c\r\n", phrases);
  std::fclose(phrases);
  return true;
}

std::vector<unsigned char> contents(const char* path) {
  std::vector<unsigned char> bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    unsigned char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = enterWorkingFolder();
  if (!ready || size < 1) return 0;
  const char order = static_cast<char>('0' + data[0] % 5);  // '0' and '4' mean '1'
  std::vector<char> text(data + 1, data + size);
  ZdReset(0);
  TextLines lines(addLine, nullptr);
  lines.feed(text.data(), text.size());
  lines.finish();
  ZdSort(order);
  const std::string target = ZdTarget("out.zd");
  if (target.find_first_of("/\\:") != std::string::npos) return 0;  // an "o=" elsewhere
  if (!ZdWrite("out.zd", (data[0] & 0x80) ? nullptr : "qs01")) return 0;
  const std::vector<unsigned char> written = contents(target.c_str());
  ZdFileView view;
  if (!parseZd(written.data(), written.size(), &view).empty() || view.count != ZdCount())
    std::abort();
  return 0;
}
