/*
 * Saves through a temporary file and a rename; after a failure the ok flag skips the later steps,
 * but an open handle is still closed.
 */
#include "editor/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/files.h"
#include "platform/paths.h"

bool writeWhole(const char* path, const QByteArray& bytes) {
  const QFileInfo existing(QString::fromStdString(hostPath(path)));
  const bool replacing = existing.exists();
  // The resolved path makes the rename replace the linked file, not the link.
  const QByteArray target =
      replacing ? existing.canonicalFilePath().toUtf8() : QByteArray::fromStdString(hostPath(path));
  char temporary[4096];
  if (!GetTempFileNameBeside(target.constData(), temporary, sizeof temporary)) return false;
  const HFILE file = _lcreat(temporary, 0);
  bool ok = file != HFILE_ERROR;
  if (ok && !bytes.isEmpty()) ok = _lwrite(file, bytes.constData(), static_cast<unsigned>(bytes.size())) == bytes.size();
  if (ok && !FlushFileBuffers(file)) ok = false;
  if (file != HFILE_ERROR && _lclose(file) != 0) ok = false;
  // Set before the rename, so the new file appears with its permissions already right.
  if (ok && replacing) QFile::setPermissions(QString::fromUtf8(temporary), existing.permissions());
  if (ok && !MoveFileExA(temporary, target.constData(), MOVEFILE_REPLACE_EXISTING)) ok = false;
  if (!ok) {
    // Deleting the temporary may overwrite errno, so the first failure's value is kept.
    const int reason = errno;
    DeleteFileA(temporary);
    errno = reason;
  }
  return ok;
}
