#include "app/startup.h"

#include <hidapi.h>

#include <QApplication>
#include <clocale>

void begin_process() {
  std::setlocale(LC_ALL, "");
  hid_init();
}

void end_process() { hid_exit(); }

void set_up_application() {
  QApplication::setApplicationName(QStringLiteral("ksvmon"));
  // No display name: the platform would append it to the window's caption.
  QGuiApplication::setDesktopFileName(QStringLiteral("ksvmon"));
}
