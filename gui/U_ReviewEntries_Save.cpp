/*
 * Writes through QSaveFile, which replaces the target only on commit, so a failed write leaves an
 * existing file with its old contents.
 */
#include <QSaveFile>

#include "U_ReviewEntries.h"

bool WriteFileWhole(const std::string& fileName, const std::string& bytes, std::string& error) {
  QSaveFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    error = file.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  return true;
}
