// Qt's file dialog keeps its history in QtProject.conf: in the program folder, never in the
// user's ~/.config.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QSettings>

#include "app/startup.h"
#include "support/temp_dir.h"

namespace {

TEST(Qt_settings, FileDialogHistoryStaysInTheProgramFolder) {
  const Temp_dir config, folder;
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(config.path().string()));
  keep_qt_settings_in(folder.path());
  {
    QFileDialog dialog(nullptr, QStringLiteral("t"),
                       QString::fromStdString(folder.path().string()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
  }  // the dialog writes its state as it goes
  qputenv("XDG_CONFIG_HOME", old);
  EXPECT_TRUE(std::filesystem::exists(folder / "QtProject.conf"));
  EXPECT_TRUE(std::filesystem::is_empty(config.path())) << "nothing in the user's config folder";
}

}  // namespace
