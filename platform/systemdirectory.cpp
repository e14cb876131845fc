// SPDX-License-Identifier: LGPL-2.1-or-later
// The one reading of the system directory, over either build's
// GetSystemDirectoryA.
#include <cctype>

#include "platform/paths.h"

namespace {

// What GetSystemDirectoryA gives when it fits a kMaxPath buffer, else "".
std::string fittingSystemDirectory() {
  char buffer[kMaxPath];
  const unsigned length = GetSystemDirectoryA(buffer, sizeof buffer);
  return (length > 0 && length < sizeof buffer) ? std::string(buffer, length) : std::string();
}

}  // namespace

std::string systemDirectory() {
  const std::string directory = fittingSystemDirectory();
  const bool drivePath = directory.size() >= 3 &&
                         std::isalpha(static_cast<unsigned char>(directory[0])) &&
                         directory[1] == ':' && directory[2] == '\\';
  return drivePath ? directory : std::string();
}

char systemDriveLetter() {
  const std::string directory = fittingSystemDirectory();
  return directory.empty() ? 'C' : directory[0];
}
