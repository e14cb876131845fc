#include "tools/zddump.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "builder/zdformat.h"
#include "platform/paths.h"

namespace {

const char kUsage[] = "usage: zddump FILE.zd\n";

bool readAll(std::FILE* file, std::vector<unsigned char>* bytes) {
  unsigned char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) return !std::ferror(file);
  }
}

void printMagic(const unsigned char magic[4], std::FILE* out) {
  for (int i = 0; i < 4; ++i) {
    if (magic[i] >= 0x21 && magic[i] < 0x7f && magic[i] != '\\') std::fputc(magic[i], out);
    else std::fprintf(out, "\\x%02x", magic[i]);
  }
}

}  // namespace

int runZddump(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, out);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(err, "zddump: expected one file\n%s", kUsage);
    return 2;
  }
  const std::string name = argv[1];
  std::FILE* file = name == "-" ? in : std::fopen(hostPath(name.c_str()).c_str(), "rb");
  std::vector<unsigned char> bytes;
  const bool read = file && readAll(file, &bytes);
  const int reason = errno;
  if (file && file != in) std::fclose(file);
  if (!read) {
    std::fprintf(err, "zddump: error: %s: %s\n", name.c_str(), std::strerror(reason));
    return 1;
  }
  ZdFileView view;
  const std::string problem = parseZd(bytes.data(), bytes.size(), &view);
  if (!problem.empty()) {
    std::fprintf(err, "zddump: error: %s: not a well-formed .zd dictionary: %s\n", name.c_str(),
                 problem.c_str());
    return 1;
  }
  std::fputs("magic: ", out);
  printMagic(view.magic, out);
  std::fprintf(out, "\nentries: %d\narea: %d\n", view.count, view.areaSize);
  for (const ZdEntryView& entry : view.entries) {
    std::fwrite(entry.key, 1, entry.keyLength, out);
    std::fputc('\t', out);
    std::fwrite(entry.output, 1, entry.outputLength, out);
    std::fputc('\n', out);
  }
  return std::fflush(out) == 0 ? 0 : 1;
}
