// SPDX-License-Identifier: LGPL-2.1-or-later
// The least a build can do, as the peer of a small zdbuild build: reads a
// phrase table, takes the first two columns of each line, sorts the pairs
// by key (plain bytes, stable) and writes them as a .zd dictionary, as
// durably as zdbuild does (a temporary file, flushed, renamed into place,
// the directory flushed). zdbuild does this and more: three collation
// orders, comments, limits, include lines, checks of the old file. With
// --no-sync it skips the two flushes, to show what durability costs.
//
//   minimal_build [--no-sync] TABLE OUT.zd
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = !(argc == 4 && std::string_view(argv[1]) == "--no-sync");
  if (!sync) ++argv, --argc;
  if (argc != 3) {
    std::fputs("usage: minimal_build [--no-sync] TABLE OUT.zd\n", stderr);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 1;
  std::string text;
  char chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
  std::fclose(in);

  std::vector<std::pair<std::string_view, std::string_view>> entries;
  const std::string_view all(text);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    size_t p = 0;
    while (p < line.size() && isBlank(line[p])) ++p;
    const size_t keyStart = p;
    while (p < line.size() && !isBlank(line[p])) ++p;
    const std::string_view key = line.substr(keyStart, p - keyStart);
    while (p < line.size() && isBlank(line[p])) ++p;
    const size_t outputStart = p;
    while (p < line.size() && !isBlank(line[p])) ++p;
    const std::string_view output = line.substr(outputStart, p - outputStart);
    if (!key.empty() && !output.empty() && key.size() <= 32 && output.size() <= 64)
      entries.emplace_back(key, output);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string body;
  for (const auto& [key, output] : entries) {
    body += static_cast<char>(key.size());
    body += key;
    body += static_cast<char>(output.size());
    body += output;
  }
  std::string out;
  put32(out, 24);
  out += std::string("dqs\0", 4);
  out += std::string("\2\0\1\0", 4);
  put32(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(body.size()));
  put32(out, 1);
  put32(out, 0);
  put32(out, static_cast<uint32_t>(body.size()));
  out += body;

  const std::string target = argv[2];
  const std::string temporary = target + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  bool ok = write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
  ok = (!sync || fsync(fd) == 0) && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) return 1;
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (sync) fsync(dir);
    close(dir);
  }
  std::printf("%zu entries written to %s\n", entries.size(), target.c_str());
  return 0;
}
