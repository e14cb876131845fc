// SPDX-License-Identifier: LGPL-2.1-or-later
// Our Windows names over the real calls, seen as the rest of the code sees
// them: through our own headers, without <windows.h>.
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "tests/windows/support.h"
#include "textio/chars.h"
#include "textio/lreader.h"
#include "textio/qsio.h"

namespace {

std::string readAll(const char* path) {
  std::string bytes;
  const HFILE file = _lopen(path, OF_READ);
  if (file == HFILE_ERROR) return "<missing>";
  char buffer[256];
  for (int got; (got = _lread(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  _lclose(file);
  return bytes;
}

}  // namespace

int main() {
  char system[260];
  const unsigned length = GetSystemDirectoryA(system, sizeof system);
  CHECK("system directory", length > 3 && system[1] == ':' && std::strlen(system) == length);
  CHECK("system directory: size asked for", GetSystemDirectoryA(nullptr, 0) > length);
  CHECK("paths stay Windows paths",
        hostPath("C:\\qisong\\lkt-qs1.txt") == "C:\\qisong\\lkt-qs1.txt");

  const std::string path = std::string(system, 3) + "qisong-calls-test.txt";
  // Create, write, read back through the handles of the _lopen family.
  const HFILE created = _lcreat(path.c_str(), 0);
  CHECK("create", created != HFILE_ERROR && created != 0);
  CHECK("write", _lwrite(created, "abc\rdef\r\n", 9) == 9);
  CHECK("writing nothing changes nothing", _lwrite(created, "", 0) == 0);
  _lclose(created);
  CHECK("content", readAll(path.c_str()) == "abc\rdef\r\n");

  // Two handles on one file have one identity; another file another.
  const HFILE one = _lopen(path.c_str(), OF_READ);
  const HFILE two = _lopen(path.c_str(), OF_READ);
  FileIdentity a, b, c;
  CHECK("identity", fileIdentity(one, &a) && fileIdentity(two, &b) && a == b);
  // A file held open for reading can be created anew through another handle.
  qsio writer;
  CHECK("create while read", writer.openwrite(path.c_str(), nullptr) != 0);
  CHECK("create while read: write", writer.writetext("x\r\n") == 3);
  writer.close();
  _lclose(one);
  _lclose(two);

  // The line reader over the real _lread.
  {
    lreader reader;
    chars line;
    CHECK("reader open", reader.open(path.c_str(), nullptr) != 0);
    CHECK("reader line", reader.nextline(line) == 1 && std::strcmp(line.text(), "x") == 0);
    CHECK("reader end", reader.nextline(line) == 0);
  }

  // Consoles and devices are no files to read: a build never waits on one.
  CHECK("no console", _lopen("CON", OF_READ) == HFILE_ERROR);
  CHECK("no device", _lopen("NUL", OF_READ) == HFILE_ERROR);
  CHECK("no folder", _lopen(system, OF_READ) == HFILE_ERROR);
  CHECK("empty path", _lopen("", OF_READ) == HFILE_ERROR && _lcreat(nullptr, 0) == HFILE_ERROR);

  // Replacing through our declared names; the old file stays on failure.
  CHECK("replace", replaceFileWith(path.c_str(), "new", 3) && readAll(path.c_str()) == "new");
  const std::string copy = path + ".copy";
  CHECK("copy", CopyFileA(path.c_str(), copy.c_str(), false) && readAll(copy.c_str()) == "new");
  CHECK("copy refused when asked", !CopyFileA(path.c_str(), copy.c_str(), true));
  CHECK("move", MoveFileExA(copy.c_str(), (copy + "2").c_str(), MOVEFILE_REPLACE_EXISTING));
  CHECK("delete", DeleteFileA((copy + "2").c_str()) && !DeleteFileA((copy + "2").c_str()));
  CHECK("delete the test file", DeleteFileA(path.c_str()));

  // Libraries by the real loader, exports by ordinal.
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  CHECK("load kernel32", kernel != nullptr);
  CHECK("by name", GetProcAddress(kernel, "GetSystemDirectoryA") != nullptr);
  CHECK("absent name", GetProcAddress(kernel, "NoSuchExportAtAll") == nullptr);
  CHECK("free", FreeLibrary(kernel));
  CHECK("missing library", LoadLibraryA("no-such-library-qisong.dll") == nullptr);
  return checkResult("calls_test");
}
