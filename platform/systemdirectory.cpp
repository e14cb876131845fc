// The one reading of the system directory, over either build's
// GetSystemDirectoryA.
#include "platform/paths.h"

std::string systemDirectory() {
  char buffer[kMaxPath];
  const unsigned length = GetSystemDirectoryA(buffer, sizeof buffer);
  return (length > 0 && length < sizeof buffer) ? std::string(buffer, length) : std::string();
}

char systemDriveLetter() {
  const std::string directory = systemDirectory();
  return directory.empty() ? 'C' : directory[0];
}
