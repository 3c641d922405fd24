// Dialogs designed for a larger screen fit this one, frame and buttons included; where the
// screen has the room they keep their designed size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "core/settings/app_settings.h"
#include "gui/mainwindow/help_window.h"
#include "gui/settings/settingsform.h"
#include "support/scripted_prompt_service.h"

namespace {

QRect avail() { return QGuiApplication::primaryScreen()->availableGeometry(); }

void expect_fits(QWidget& w, const char* what) {
  w.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QRect frame = w.frameGeometry();
  EXPECT_TRUE(avail().contains(frame))
      << what << ": frame " << frame.y() << " + " << frame.height() << " on " << avail().height();
  for (QPushButton* b : w.findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_TRUE(avail().contains(button))
        << what << ": \"" << b->text().toStdString() << "\" at " << button.bottom();
  }
  w.hide();
}

}  // namespace

TEST(Dialogs_fit, SettingsDialogAndHelpPageFitTheScaledScreen) {
  App_settings settings;
  Scripted_prompt_service prompts;
  TSettingsFrm dialog(nullptr, settings, prompts);
  expect_fits(dialog, "settings");
  const std::unique_ptr<QDialog> help(make_help_window(nullptr));
  expect_fits(*help, "help");
  // Moved off the screen and shown again: back on it.
  help->move(avail().right() - 50, avail().bottom() - 50);
  expect_fits(*help, "help moved away");
}
