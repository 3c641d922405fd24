#pragma once
// The offscreen platform with one screen of a given size and window frames, so that a test sees
// the screen a user has instead of the platform's 800 x 800. Call before the QApplication;
// `folder` outlives it and holds the platform's configuration file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline bool use_offscreen_screen(const QTemporaryDir& folder, int width, int height) {
  const QString config = folder.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "screen",)"
                            R"( "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96,)"
                            R"( "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  return true;
}
