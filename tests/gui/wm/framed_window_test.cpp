// A window or dialog framed by the window manager after it was shown still fits the screen, its
// status bar and buttons included.

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include "../mainwindow/main_fixture.h"
#include "core/settings/app_settings.h"
#include "gui/settings/settingsform.h"

class Framed_window : public Main_fixture {};

TEST_F(Framed_window, StoredSizeFitsWithTheFrameTheManagerGaveLater) {
  // The demo's size, stored on a larger screen; here 911 x 512 at QT_SCALE_FACTOR=1.5.
  write_file("ksvmon.ini", "[Form]\nwidth=1180\nheight=720\nleft=40\ntop=30\n");
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get(), 10000));
  // The manager's frame, then the fit that follows it.
  ASSERT_TRUE(QTest::qWaitFor([this] { return frm->frameGeometry() != frm->geometry(); }, 10000))
      << "no window manager frames the window";
  const QRect avail = frm->screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return avail.contains(frm->frameGeometry()); }, 5000))
      << "frame " << frm->frameGeometry().y() << " + " << frm->frameGeometry().height()
      << " on a screen of " << avail.height();
  const QRect status(frm->statusBar()->mapToGlobal(QPoint(0, 0)), frm->statusBar()->size());
  EXPECT_TRUE(avail.contains(status)) << "status bar bottom " << status.bottom();
}

// The settings dialog is designed 510 pixels high: with the manager's title bar it is made
// smaller to fit 512, and its buttons stay on the screen.
TEST(Framed_dialog, SettingsDialogFitsWithTheManagersFrame) {
  App_settings settings;
  Scripted_prompt_service prompts;
  TSettingsFrm dialog(nullptr, settings, prompts);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry() != dialog.geometry(); }, 10000))
      << "no window manager frames the dialog";
  const QRect avail = dialog.screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return avail.contains(dialog.frameGeometry()); }, 5000))
      << "frame " << dialog.frameGeometry().y() << " + " << dialog.frameGeometry().height()
      << " on a screen of " << avail.height();
  auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"));
  ASSERT_NE(ok, nullptr);
  const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
  EXPECT_TRUE(avail.contains(button)) << "OK bottom " << button.bottom();
}
