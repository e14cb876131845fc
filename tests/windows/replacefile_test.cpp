// SPDX-License-Identifier: LGPL-2.1-or-later
// The replace-file routine on Windows: a failure never costs the old file
// and leaves no temporary behind; the file handed to the writer and to the
// check of an existing file is a file handle the system's calls accept.
#include "platform/replacefile.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/windows/support.h"

namespace {

HANDLE asHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

std::string makeFolder() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  const std::string folder =
      std::string(base) + "qisong-replace-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool writes(const std::string& bytes, int fd) {
  return writeAllBytes(fd, bytes.data(), bytes.size());
}

// Writes part of the content, then gives up, as a writer does on a full disk.
bool failsHalfWay(int fd) {
  writes("half of the new", fd);
  errno = ENOSPC;
  return false;
}

void emptyFolder(const std::string& folder) {
  for (const std::string& name : filesIn(folder)) {
    const std::string path = folder + "\\" + name;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(path.c_str())) RemoveDirectoryA(path.c_str());
  }
}

}  // namespace

int main() {
  const std::string folder = makeFolder();
  const std::string target = folder + "\\lkt-qs1.zd";
  const auto newContent = [](int fd) { return writes("new content", fd); };

  // A new file, then a replaced one; nothing else is left in the folder.
  CHECK("new file", replaceFile(target.c_str(), newContent));
  CHECK("new file content", readFile(target) == "new content");
  CHECK("replace", replaceFile(target.c_str(), [](int fd) { return writes("second", fd); }));
  CHECK("replaced content", readFile(target) == "second");
  CHECK("only the target", filesIn(folder).size() == 1);

  // Failures keep the old file and leave no temporary.
  struct Refusal {
    const char* name;
    DWORD share;    // a reader holding the target open with this sharing, or none
    bool readOnly;  // the target is read-only
    bool writerFails;
  };
  const Refusal refusals[] = {
      {"the writer gives up half way", 0xffffffff, false, true},
      {"the target is held open exclusively", 0, false, false},
      {"the target is read-only", 0xffffffff, true, false},
  };
  for (const Refusal& c : refusals) {
    CHECK(c.name, writeFile(target, "old content"));
    if (c.readOnly) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE reader = c.share == 0xffffffff
                        ? INVALID_HANDLE_VALUE
                        : CreateFileA(target.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    errno = 0;
    const bool ok = c.writerFails ? replaceFile(target.c_str(), failsHalfWay)
                                  : replaceFile(target.c_str(), newContent);
    const int reason = errno;
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    CHECK(c.name, !ok);
    CHECK(std::string(c.name) + ": errno set", reason != 0);
    CHECK(std::string(c.name) + ": old content kept", readFile(target) == "old content");
    CHECK(std::string(c.name) + ": no temporary left", filesIn(folder).size() == 1);
  }

  // A reader that lets others write but not delete (as _lopen opens a file)
  // does not stop the write: the content then goes in place.
  {
    CHECK("shared reader", writeFile(target, "old content, longer than the new"));
    HANDLE reader = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK("shared reader open", reader != INVALID_HANDLE_VALUE);
    CHECK("shared reader: written", replaceFile(target.c_str(), newContent));
    CloseHandle(reader);
    CHECK("shared reader: new content", readFile(target) == "new content");
    CHECK("shared reader: no temporary left", filesIn(folder).size() == 1);
  }

  // The check of an existing file reads it through the handle it is given,
  // and a refusal keeps it.
  {
    CHECK("check", writeFile(target, "not a dictionary"));
    ReplaceOptions options;
    std::string seen;
    long long size = -1;
    options.acceptExisting = [&](const ExistingFile& existing) {
      size = existing.size;
      char buffer[64];
      DWORD got = 0;
      if (existing.fd >= 0 && ReadFile(asHandle(existing.fd), buffer, sizeof buffer, &got, nullptr))
        seen.assign(buffer, got);
      errno = EEXIST;
      return false;
    };
    errno = 0;
    CHECK("check refuses", !replaceFile(target.c_str(), newContent, options));
    CHECK("check: errno from the check", errno == EEXIST);
    CHECK("check: saw the old bytes", seen == "not a dictionary");
    CHECK("check: saw the size", size == 16);
    CHECK("check: old content kept", readFile(target) == "not a dictionary");
    CHECK("check: no temporary left", filesIn(folder).size() == 1);
  }

  // A folder is never replaced; a missing folder is an error.
  {
    const std::string sub = folder + "\\sub";
    CreateDirectoryA(sub.c_str(), nullptr);
    errno = 0;
    CHECK("folder", !replaceFile(sub.c_str(), newContent) && errno == EISDIR);
    RemoveDirectoryA(sub.c_str());
    errno = 0;
    CHECK("missing folder",
          !replaceFile((folder + "\\none\\x.zd").c_str(), newContent) && errno == ENOENT);
  }

  // Stale temporaries of the target go; one that a writer holds stays.
  {
    emptyFolder(folder);
    const std::string stale = folder + "\\.lkt-qs1.zd.~abc123";
    const std::string held = folder + "\\.lkt-qs1.zd.~def456";
    const std::string other = folder + "\\.notes.txt.~abc123";
    writeFile(stale, "stale");
    writeFile(held, "held");
    writeFile(other, "another file's");
    HANDLE writer = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK("stale: write", replaceFile(target.c_str(), newContent));
    CloseHandle(writer);
    CHECK("stale: removed", readFile(stale) == "<missing>");
    CHECK("stale: held one kept", readFile(held) == "held");
    CHECK("stale: another target's kept", readFile(other) == "another file's");
  }

  emptyFolder(folder);
  RemoveDirectoryA(folder.c_str());
  return checkResult("replacefile_test");
}
