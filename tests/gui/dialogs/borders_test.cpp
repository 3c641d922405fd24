// The modal dialogs and message boxes have a title bar with the close button only.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <memory>

#include "core/settings/app_settings.h"
#include "core/stats/rstats.h"
#include "gui/common/prompt_service.h"
#include "gui/graphs/limits_dialog.h"
#include "gui/netconfig/netform.h"
#include "gui/settings/settingsform.h"
#include "gui/stats/statform.h"
#include "param_fixture.h"
#include "support/scripted_prompt_service.h"

namespace {

// Takes any widget, shown or not, since it reads only the window flags; name tells in a failure
// which dialog was wrong.
void expect_close_only(const QWidget& w, const char* name) {
  const Qt::WindowFlags f = w.windowFlags();
  // The type is compared as a whole under the mask because types share bits: Qt::Tool contains the
  // bits of Qt::Dialog and would pass a plain flag test.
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
  // The dialogs are temporaries that live until the call returns and are never shown, so their
  // flags must already be set by the constructor.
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

// The real progress dialog: the file's name, "Отмена", half a second before it shows itself.
TEST(Progress_box, NamesTheWorkWaitsHalfASecondAndCancels) {
  QWidget window;
  Qt_prompt_service prompts;
  const auto box = prompts.progress(&window, QStringLiteral("Открытие файла данных сети"),
                                    QStringLiteral("/data/замер.ngd"));
  // The dialog is reached as a child of the window passed to progress(), which also shows that it
  // was given that parent.
  const auto dialogs = window.findChildren<QProgressDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  QProgressDialog& dlg = *dialogs[0];
  expect_close_only(dlg, "progress");
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Открытие файла данных сети"));
  EXPECT_EQ(dlg.labelText(), QStringLiteral("/data/замер.ngd"));
  EXPECT_EQ(dlg.minimumDuration(), 500);
  EXPECT_EQ(dlg.windowModality(), Qt::ApplicationModal);
  const auto buttons = dlg.findChildren<QPushButton*>();
  // The ASSERT guards the index on the next line; one button means Cancel is the only one.
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("Отмена"));
  // update() returns true while the work may go on. Once the dialog is cancelled the next call
  // returns false, which is how the caller learns to stop.
  EXPECT_TRUE(box->update(10, 100));
  dlg.cancel();
  EXPECT_FALSE(box->update(20, 100));
}

TEST_F(Param_dialog, BorderHasTheCloseButtonOnly) {
  // The dialog comes from the shared fixture and is dereferenced only after open().
  open();
  expect_close_only(*dlg, "parameters");
}

}  // namespace
