// Saving a whole file so that a failure never costs the old one.
#pragma once

#include <QByteArray>

// Writes bytes to path (Windows-shaped or a host path) through a temporary
// file beside it, flushed to the disk and renamed over it only when every
// byte was written. A symbolic link is followed, so the file it names is
// the one replaced, and the replaced file's permissions are kept. Returns
// false with errno set otherwise; the old file is then untouched.
bool writeWhole(const char* path, const QByteArray& bytes);
