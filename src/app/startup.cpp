#include "app/startup.h"

#include <QApplication>
#include <QFile>
#include <QSettings>

void set_up_application() {
  QApplication::setApplicationName(QStringLiteral("ksvmon"));
  // No display name: the platform would append it to the window's caption.
  QGuiApplication::setDesktopFileName(QStringLiteral(KSV_APP_ID));
}

void keep_qt_settings_in(const std::filesystem::path& dir) {
  const QString d = QFile::decodeName(QByteArray::fromStdString(dir.string()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, d);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, d);
}
