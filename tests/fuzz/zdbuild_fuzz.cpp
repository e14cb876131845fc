// SPDX-License-Identifier: LGPL-2.1-or-later
// zdbuild's road on any phrase text: the text cut into lines as zdbuild
// cuts it, each handed to the builder operations, then sorted in the order
// the first byte picks and written; what is written must read back whole.
// Each input runs alone in a working folder of its own, removed after it,
// with a small phrase file there to be included; includes and "o=" stay
// inside it, so that nothing one input wrote is there for the next.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The folder of one input, the current directory and the drives while it
// lives.
class WorkingFolder {
 public:
  WorkingFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string name =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/qisong-zdbuild-fuzz-XXXXXX";
    if (!mkdtemp(name.data())) return;
    path_ = name;
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    if (error || chdir(path_.c_str()) != 0) return;
    setenv("QISONG_DRIVES", path_.c_str(), 1);
    std::FILE* phrases = std::fopen("a.txt", "wb");
    if (!phrases) return;
    std::fputs("ka a1\r\nkb b1\r\n#include <a.txt>\r\n//c\r\n", phrases);
    ready_ = std::fclose(phrases) == 0;
  }
  ~WorkingFolder() {
    if (path_.empty()) return;
    std::error_code error;
    if (!previous_.empty()) std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  bool ready() const { return ready_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
  bool ready_ = false;
};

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
  if (size < 1) return 0;
  const WorkingFolder folder;
  if (!folder.ready()) return 0;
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
