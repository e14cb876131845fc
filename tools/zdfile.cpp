// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tools/zdfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"

namespace {

constexpr size_t kHeaderBytes = 32;  // the size word, the header, the area size word
constexpr size_t kReadStep = size_t{1} << 20;

uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The file's length when it is a regular file, else -1 (a pipe, standard input).
long long knownLength(const std::string& name) {
  if (name == "-") return -1;
  std::error_code error;
  const std::filesystem::path path = hostPath(name.c_str());
  if (!std::filesystem::is_regular_file(path, error)) return -1;
  const auto length = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long long>(length);
}

// Reads the file as far as its header says it goes, and one byte more to
// tell a longer file; the header is checked before the rest is read, and a
// regular file whose length disagrees with it is refused unread. Returns
// "" and the bytes, or the problem (errno names a read error then).
std::string readChecked(std::FILE* file, long long length, std::vector<unsigned char>* bytes,
                        bool* readError) {
  bytes->resize(kHeaderBytes);
  const size_t got = std::fread(bytes->data(), 1, kHeaderBytes, file);
  if (std::ferror(file)) return *readError = true, std::strerror(errno);
  bytes->resize(got);
  if (got < kHeaderBytes) return {};  // the checks say what is missing
  ZdFileView view;
  // The format words alone, the sizes set aside: an empty file's header.
  std::vector<unsigned char> header(bytes->begin(), bytes->end());
  for (size_t at : {12, 16, 28}) std::fill(header.begin() + at, header.begin() + at + 4, 0);
  std::string problem = parseZd(header.data(), header.size(), &view);
  if (!problem.empty()) return problem;
  const unsigned char* h = bytes->data();
  if (le32(h + 12) > 0x7fffffff || le32(h + 16) != le32(h + 28) || le32(h + 28) > 0x7fffffff)
    return parseZd(h, kHeaderBytes, &view);  // the size words' own problem
  const size_t area = le32(h + 28);
  const long long declared = static_cast<long long>(kHeaderBytes + area);
  if (length >= 0 && length < declared)
    return "file ends before its entry area does (" + std::to_string(length - kHeaderBytes) +
           " of " + std::to_string(area) + " bytes) at offset " + std::to_string(length);
  if (length > declared)
    return "bytes after the entry area at offset " + std::to_string(declared) + " (the file has " +
           std::to_string(length) + " bytes, its header says " + std::to_string(declared) + ")";
  // Kept as it arrives: a stream's header may claim up to 2 GiB that never
  // comes, and the claim alone must not cost that memory.
  size_t rest = 0;
  while (rest < area) {
    const size_t step = std::min(area - rest, kReadStep);
    bytes->resize(kHeaderBytes + rest + step);
    const size_t got = std::fread(bytes->data() + kHeaderBytes + rest, 1, step, file);
    rest += got;
    if (got < step) break;
  }
  if (std::ferror(file)) return *readError = true, std::strerror(errno);
  bytes->resize(kHeaderBytes + rest);
  if (rest == area) {
    const int extra = std::fgetc(file);
    if (extra != EOF) bytes->push_back(static_cast<unsigned char>(extra));
  }
  return {};
}

}  // namespace

std::string readDictionary(const std::string& name, std::FILE* in,
                           std::vector<unsigned char>* bytes, ZdFileView* view) {
  std::FILE* file = name == "-" ? in : std::fopen(hostPath(name.c_str()).c_str(), "rb");
  if (!file) return "error: " + name + ": " + std::strerror(errno);
  bool readError = false;
  std::string problem;
  try {
    problem = readChecked(file, knownLength(name), bytes, &readError);
  } catch (...) {
    if (file != in) std::fclose(file);
    throw;
  }
  if (file != in) std::fclose(file);
  if (readError) return "error: " + name + ": " + problem;
  if (problem.empty()) problem = parseZd(bytes->data(), bytes->size(), view);
  for (size_t i = 0; problem.empty() && i < view->entries.size(); ++i) {
    if (std::memchr(view->entries[i].key, 0, view->entries[i].keyLength))
      problem = "key of entry " + std::to_string(i) + " holds a NUL byte";
  }
  if (!problem.empty()) return "error: " + name + ": not a well-formed .zd dictionary: " + problem;
  return {};
}
