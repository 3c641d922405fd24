// The modal dialogs and message boxes have a title bar with the close button only.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>

#include "core/settings/app_settings.h"
#include "core/stats/rstats.h"
#include "gui/common/prompt_service.h"
#include "gui/mainwindow/limits_dialog.h"
#include "gui/netconfig/netform.h"
#include "gui/settings/settingsform.h"
#include "gui/stats/statform.h"
#include "param_fixture.h"
#include "support/scripted_prompt_service.h"

namespace {

void expect_close_only(const QWidget& w, const char* name) {
  const Qt::WindowFlags f = w.windowFlags();
  EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog) << name;
  // Without the customize hint Qt and the window manager put in the defaults of the type.
  EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint)) << name;
  EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint)) << name;
  EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint)) << name;
  EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint)) << name;
  EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint)) << name;
  EXPECT_FALSE(f.testFlag(Qt::WindowContextHelpButtonHint)) << name;
}

TEST(Dialog_borders, DialogsAndMessageBoxesHaveTheCloseButtonOnly) {
  App_settings settings;
  RStats stats;
  Scripted_prompt_service prompts;
  expect_close_only(TSettingsFrm(nullptr, settings, prompts), "settings");
  expect_close_only(TStatFrm(nullptr, stats), "statistics");
  expect_close_only(TNetFrm(nullptr, prompts), "network");
  expect_close_only(Limits_dialog(nullptr, prompts, QStringLiteral("0000001A-R"), {}), "limits");
  for (auto icon : {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Information}) {
    const auto box = make_message_box(nullptr, icon, QStringLiteral("Ошибка"),
                                      QStringLiteral("text"), QMessageBox::Ok, QMessageBox::Ok);
    expect_close_only(*box, "message box");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Ошибка"));
  }
}

TEST_F(Param_dialog, BorderHasTheCloseButtonOnly) {
  open();
  expect_close_only(*dlg, "parameters");
}

}  // namespace
