/*
 * Drives two dialogs through their widgets, found by object name, and checks what reaches the data
 * objects behind them. The settings tests fill an App_settings, show the dialog, edit and press
 * OK, Cancel or Esc, then compare the struct, the recorded prompt texts and the fields after
 * another showing. The statistics tests feed counters into an RStats and read the grid, which
 * takes its rows when the dialog is shown, so counts must be added before show() to appear. Both
 * fixtures share their data object with the dialog, so a test can change or inspect it from
 * outside.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/stats/rstats.h"
#include "gui/settings/settingsform.h"
#include "gui/stats/statform.h"
#include "support/scripted_prompt_service.h"

namespace {

class Settings_dialog : public ::testing::Test {
 protected:
  // The flags are a mix of true and false, so a test can flip a box and see the change arrive, or
  // fail to arrive, in the struct.
  void SetUp() override {
    settings.net_cfg = true;
    settings.graph_cfg = false;
    settings.adapter = true;
    settings.log = false;
    settings.export2txt = true;
    settings.polling_time = 5;
    settings.resume = true;
    settings.auto_record = false;
    // The settings are filled before this point because the shown widgets are expected to hold
    // them.
    dlg = std::make_unique<TSettingsFrm>(nullptr, settings, prompts);
    dlg->show();
  }
  // The name must match a check box's object name: findChild gives null for an unknown one, and
  // the callers dereference the result at once.
  QCheckBox* box(const char* name) { return dlg->findChild<QCheckBox*>(QString::fromLatin1(name)); }
  QLineEdit* period() { return dlg->findChild<QLineEdit*>(QStringLiteral("edPollingTime")); }

  // Declared before dlg, so destroyed after it: the dialog works on these two objects and must not
  // outlive them.
  App_settings settings;
  Scripted_prompt_service prompts;
  std::unique_ptr<TSettingsFrm> dlg;
};

TEST_F(Settings_dialog, LoadsTheSettingsWithTheirCaptions) {
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Настройки программы"));
  // The designed client size, larger only where the installed face needs it.
  EXPECT_GE(dlg->width(), 420);
  EXPECT_EQ(dlg->height(), 510);  // with the remote view and the alarms
  // The width may grow with the font, but must not fall below what the layout needs for its
  // captions.
  EXPECT_GE(dlg->width(), dlg->minimumSizeHint().width());
  EXPECT_EQ(box("cbNetCfg")->text(), QStringLiteral("Загружать последнюю конфигурацию сети"));
  EXPECT_EQ(box("cbGraphCfg")->text(), QStringLiteral("Загружать последнюю конфигурацию графиков"));
  EXPECT_EQ(box("cbAdapter")->text(), QStringLiteral("Автоматически подключаться к адаптеру"));
  EXPECT_EQ(box("cbLog")->text(), QStringLiteral("Вести лог"));
  EXPECT_EQ(box("cbExport")->text(), QStringLiteral("Экспорт в .txt (не в .xls)"));
  EXPECT_EQ(box("cbResume")->text(),
            QStringLiteral("Продолжать запись после переподключения адаптера"));
  EXPECT_EQ(box("cbAutoRecord")->text(), QStringLiteral("Начинать запись при запуске"));
  EXPECT_TRUE(box("cbResume")->isChecked());
  EXPECT_FALSE(box("cbAutoRecord")->isChecked());
  EXPECT_TRUE(box("cbNetCfg")->isChecked());
  EXPECT_FALSE(box("cbGraphCfg")->isChecked());
  EXPECT_FALSE(box("cbLog")->isChecked());
  EXPECT_EQ(period()->text(), QStringLiteral("5"));
}

// A text put into the period field and the number that OK is expected to store for it.
struct Period_case {
  const char* text;
  std::uint32_t stored;
};
class Settings_period : public Settings_dialog,
                        public ::testing::WithParamInterface<Period_case> {};
// Four boxes are set opposite to their fixture values, while graph_cfg is left alone and must
// still be false afterwards.
TEST_P(Settings_period, OkStoresEverything) {
  box("cbLog")->setChecked(true);
  box("cbNetCfg")->setChecked(false);
  box("cbResume")->setChecked(false);
  box("cbAutoRecord")->setChecked(true);
  // setText sends no key presses, so a text such as "1x" can be put in here although typing it is
  // filtered.
  period()->setText(QString::fromLatin1(GetParam().text));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_TRUE(settings.log);
  EXPECT_FALSE(settings.net_cfg);
  EXPECT_FALSE(settings.graph_cfg);
  EXPECT_FALSE(settings.resume);
  EXPECT_TRUE(settings.auto_record);
  EXPECT_EQ(settings.polling_time, GetParam().stored);
  // Shown again, the field holds the stored number and not the text entered: after "1x" it reads
  // "1", and after an empty text also "1".
  dlg->show();
  EXPECT_EQ(period()->text(), QString::number(GetParam().stored));
}
// Empty and zero differ: "" is stored as 1, while "0" stays 0. "1x" counts by its leading digit,
// and 86400 is the last value inside the range.
INSTANTIATE_TEST_SUITE_P(Table, Settings_period,
                         ::testing::Values(Period_case{"", 1}, Period_case{"0", 0},
                                           Period_case{"12", 12}, Period_case{"1x", 1},
                                           Period_case{"86400", 86400}));

// A period past its range is refused with a message naming the range; the dialog stays open and
// App_settings keeps every old value, so polling can never be stopped by a typo.
TEST_F(Settings_dialog, PeriodOutsideItsRangeIsRefusedAndTheDialogStaysOpen) {
  // One past the top, a number too big for 32 bits, the largest unsigned 32-bit value, and a
  // negative one. The last three would show up a conversion that wraps or cuts off before the
  // range is checked.
  for (const char* text : {"86401", "99999999999", "4294967295", "-5"}) {
    // Without this the second round would find the first round's message in the list as well.
    prompts.clear_records();
    // A valid change beside the bad period: log staying false below shows that a refusal stores
    // nothing at all, not merely that the period is skipped.
    box("cbLog")->setChecked(true);
    period()->setText(QString::fromLatin1(text));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible()) << text;
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("Период опроса должен быть от 0 до 86400 с.")})
        << text;
    EXPECT_EQ(settings.polling_time, 5u) << text;
    EXPECT_FALSE(settings.log) << text;
    EXPECT_EQ(period()->text(), QString::fromLatin1(text));
  }
  // The same open dialog accepts a good value after four refusals, so a refusal leaves nothing
  // behind that blocks OK.
  period()->setText(QStringLiteral("60"));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(settings.polling_time, 60u);
}

QLineEdit* edit(QDialog& dlg, const char* name) {
  return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
}

TEST_F(Settings_dialog, RemoteViewGetsItsTokenWhenFirstSwitchedOn) {
  EXPECT_EQ(box("cbRemote")->text(), QStringLiteral("Страница состояния и метрики по HTTP"));
  EXPECT_FALSE(box("cbRemote")->isChecked());
  EXPECT_EQ(edit(*dlg, "edRemoteBind")->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(edit(*dlg, "edRemotePort")->text(), QStringLiteral("9466"));
  EXPECT_EQ(edit(*dlg, "edRemoteToken")->text(), QString());
  EXPECT_TRUE(edit(*dlg, "edRemoteToken")->isReadOnly());
  QTest::mouseClick(box("cbRemote"), Qt::LeftButton);
  // The token is there as soon as the box is ticked, before OK, so it can be copied while the
  // dialog is still open.
  const QString token = edit(*dlg, "edRemoteToken")->text();
  EXPECT_EQ(token.size(), 32);
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("CopyTokenBtn")), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), token);
  // Off and on again: the same token.
  QTest::mouseClick(box("cbRemote"), Qt::LeftButton);
  QTest::mouseClick(box("cbRemote"), Qt::LeftButton);
  EXPECT_EQ(edit(*dlg, "edRemoteToken")->text(), token);
  edit(*dlg, "edRemoteBind")->setText(QStringLiteral(" 0.0.0.0 "));
  edit(*dlg, "edRemotePort")->setText(QStringLiteral("8080"));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_TRUE(settings.remote.enabled);
  EXPECT_EQ(settings.remote.bind, "0.0.0.0");
  EXPECT_EQ(settings.remote.port, 8080);
  EXPECT_EQ(settings.remote.token, token.toStdString());
  dlg->show();
  EXPECT_EQ(edit(*dlg, "edRemoteToken")->text(), token);
}

// An empty port is refused, unlike an empty period, which becomes 1. The texts -1 and 65536 lie
// just outside the two ends of the range.
TEST_F(Settings_dialog, RemotePortOutsideItsRangeIsRefused) {
  for (const char* text : {"", "-1", "65536", "99999999999"}) {
    prompts.clear_records();
    // The click toggles the box and no step here sets it back, so it is on for the first and third
    // texts and off for the second and fourth: the port is checked either way.
    QTest::mouseClick(box("cbRemote"), Qt::LeftButton);
    edit(*dlg, "edRemotePort")->setText(QString::fromLatin1(text));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible()) << text;
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("Порт должен быть от 0 до 65535 (0: любой свободный).")});
    // Comparing with a default object covers the switch, address, port and token together, so a
    // token made by the click must not be stored either.
    EXPECT_EQ(settings.remote, Remote_settings{}) << text;
  }
}

// The alarm command runs without a shell: anything but a full path is refused with the reason
// (not the field's hint), and the dialog stays open with nothing stored.
TEST_F(Settings_dialog, AlarmCommandThatIsNoFullPathIsRefusedWithItsReason) {
  // A bare name, a command line with arguments and a relative path: none of them starts with "/".
  for (const char* text : {"ksv-alarm-mail", "rm -rf /tmp/x", "./alarm.sh"}) {
    prompts.clear_records();
    edit(*dlg, "edCommand")->setText(QString::fromLatin1(text));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible()) << text;
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral(
                  "Команда тревоги должна быть полным путём к программе, начинающимся с «/» "
                  "(она запускается без оболочки и без поиска в PATH, аргументы не передаются).")})
        << text;
    EXPECT_EQ(settings.alarm_command, "") << text;
  }
  // Spaces around a full path do not count against it, so OK closes the dialog.
  edit(*dlg, "edCommand")->setText(QStringLiteral("  /usr/local/bin/ksv-alarm-mail "));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(Settings_dialog, CancelAndEscChangeNothing) {
  box("cbAdapter")->setChecked(false);
  period()->setText("77");
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_TRUE(settings.adapter);
  EXPECT_EQ(settings.polling_time, 5u);
  // Showing the dialog again brings the widgets back to the settings, which also gives the Esc
  // half below a fresh start.
  dlg->show();
  EXPECT_TRUE(box("cbAdapter")->isChecked());  // the cancelled edit is gone
  box("cbExport")->setChecked(false);
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(settings.export2txt);
}

// Digits, the minus sign (so that a negative period typed gets the range message instead of
// silently becoming positive) and backspace.
TEST_F(Settings_dialog, PeriodTakesDigitsMinusAndBackspace) {
  period()->clear();
  // Keys are filtered one by one: the letter, the space and the dot are dropped, leaving "1-23".
  // The minus is let through even in the middle, as the filter does not judge the number as a
  // whole.
  QTest::keyClicks(period(), "1a-2 .3");
  EXPECT_EQ(period()->text(), QStringLiteral("1-23"));
  QTest::keyClick(period(), Qt::Key_Backspace);
  EXPECT_EQ(period()->text(), QStringLiteral("1-2"));
  period()->clear();
  QTest::keyClicks(period(), "-5");
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("Период опроса должен быть от 0 до 86400 с.")});
  EXPECT_EQ(settings.polling_time, 5u);
}

class Stat_dialog : public ::testing::Test {
 protected:
  // The dialog is created but not shown, so a test can add counters before the first snapshot is
  // taken.
  void SetUp() override { dlg = std::make_unique<TStatFrm>(nullptr, stats); }
  QTableWidget* grid() { return dlg->findChild<QTableWidget*>(QStringLiteral("Grid")); }
  // A cell without an item reads as an empty text, so a blank row equals eight empty strings
  // whether or not its items exist.
  QStringList row(int r) {
    QStringList out;
    for (int c = 0; c < 8; ++c)
      out << (grid()->item(r, c) ? grid()->item(r, c)->text() : QString());
    return out;
  }
  RStats stats;
  std::unique_ptr<TStatFrm> dlg;
};

TEST_F(Stat_dialog, HeadersAndHints) {
  dlg->show();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Статистика сбросов"));
  EXPECT_EQ(dlg->size(), QSize(608, 282));
  const char* titles[8] = {"Термометр", "undef", "ext", "pwr", "wdt", "soft", "flash", "Суммарно"};
  const char* hints[8] = {"Сетевой адрес термометра",
                          "Источник сброса не определен",
                          "Внешний сброс",
                          "Сброс по питанию",
                          "Сброс от WDT",
                          "Программный сброс",
                          "Сброс при доступе к flash",
                          "Суммарное количество сбросов"};
  // Titles and hints are matched by column index, so both arrays must keep the grid's column
  // order.
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(grid()->horizontalHeaderItem(c)->text(), QString::fromUtf8(titles[c]));
    EXPECT_EQ(grid()->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QString::fromUtf8(hints[c]));
  }
  // The columns take 128 + 7 * 64 = 576 pixels of the dialog's width of 608.
  EXPECT_EQ(grid()->columnWidth(0), 128);
  for (int c = 1; c < 8; ++c) EXPECT_EQ(grid()->columnWidth(c), 64) << c;
}

TEST_F(Stat_dialog, SnapshotAtEachShowingInAddressOrder) {
  dlg->show();
  // With no counters the grid still keeps one row, and that row is blank.
  EXPECT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), QStringList(8, QString()));
  dlg->hide();
  // Two resets of one address with different causes share a row: one each under wdt and soft, and
  // 2 in the total column.
  stats.add(0x1A2B, 4);
  stats.add(0x1A2B, 3);
  stats.add(0xFFFFFFFF, 1);
  // Added last but expected first. FFFFFFFF comes last, so addresses are ordered as unsigned
  // numbers; as a signed value it would be -1 and lead the list.
  stats.add(0x2, 2);
  dlg->show();
  ASSERT_EQ(grid()->rowCount(), 3);
  EXPECT_EQ(row(0)[0], QStringLiteral("00000002"));
  EXPECT_EQ(row(1), (QStringList{"00001A2B", "0", "0", "0", "1", "1", "0", "2"}));
  EXPECT_EQ(row(2)[0], QStringLiteral("FFFFFFFF"));
  // Counted while open: shown at the next showing.
  stats.add(0x10, 0);
  EXPECT_EQ(grid()->rowCount(), 3);
  dlg->hide();
  dlg->show();
  // The address added while the dialog was open makes the fourth row.
  EXPECT_EQ(grid()->rowCount(), 4);
}

TEST_F(Stat_dialog, ClearEmptiesCountersAndGrid) {
  stats.add(0x5, 5);
  dlg->show();
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ClearBtn")), Qt::LeftButton);
  EXPECT_TRUE(stats.entries().empty());
  // Clearing acts on the open grid at once, unlike adding, which waits for the next showing; the
  // single blank row is back.
  EXPECT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), QStringList(8, QString()));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
}

}  // namespace
