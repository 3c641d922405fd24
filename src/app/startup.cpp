#include "app/startup.h"

#include <QApplication>

void set_up_application() {
  QApplication::setApplicationName(QStringLiteral("ksvmon"));
  // No display name: the platform would append it to the window's caption.
  QGuiApplication::setDesktopFileName(QStringLiteral("ksvmon"));
}
