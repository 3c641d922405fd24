/*
 * Converts a QString to a path, through wide characters on Windows, QFile's encoding elsewhere.
 */
#include "gui/common/file_path.h"

#include <QFile>

std::filesystem::path to_path(const QString& file) {
#ifdef _WIN32
  return std::filesystem::path(file.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}
