// "Пределы": two fields, each with "Нет предела", checked before the dialog closes with OK.

#include "gui/graphs/limits_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "support/scripted_prompt_service.h"

namespace {

// Sets the alarm pair only; warning limits, hold, hysteresis and stability keep their defaults, so
// comparing whole watches also shows that OK left those alone.
Graph_watch watch_of(const Limit_pair& alarm) {
  Graph_watch w;
  w.limits.alarm = alarm;
  return w;
}

TEST(Limits_dialog, OffersTheCurrentLimitsAndReturnsWhatWasTyped) {
  Scripted_prompt_service prompts;
  Limits_dialog dlg(nullptr, prompts, QStringLiteral("0000001A-T"),
                    watch_of(Limit_pair{std::nullopt, 35.5}));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Пределы 0000001A-T"));
  // A missing limit appears as a ticked box with its field disabled, and unticking the box enables
  // the field again.
  EXPECT_TRUE(dlg.no_low().isChecked());
  EXPECT_FALSE(dlg.low_edit().isEnabled());
  EXPECT_EQ(dlg.no_low().text(), QStringLiteral("Нет предела"));
  EXPECT_EQ(dlg.high_edit().text(), QStringLiteral("35.5"));

  dlg.no_low().setChecked(false);
  EXPECT_TRUE(dlg.low_edit().isEnabled());
  dlg.low_edit().setText(QStringLiteral(" 20,25 "));  // the user's decimal comma is fine
  dlg.OkBtnClick();
  // result() of this dialog returns the edited watch and hides the one of QDialog, so the accept
  // code has to be asked for with the qualified name.
  EXPECT_EQ(dlg.result(), watch_of(Limit_pair{20.25, 35.5}));
  EXPECT_EQ(dlg.QDialog::result(), QDialog::Accepted);
  EXPECT_TRUE(prompts.records.empty());

  // A field switched off is no limit, whatever it holds.
  Limits_dialog off(nullptr, prompts, QStringLiteral("x"), watch_of(Limit_pair{1.0, 2.0}));
  // The same kind of text in an enabled field is refused, as "abc" is in the table below.
  off.high_edit().setText(QStringLiteral("junk"));
  off.no_high().setChecked(true);
  off.OkBtnClick();
  EXPECT_EQ(off.result(), watch_of(Limit_pair{1.0, std::nullopt}));
}

struct Bad_case {
  const char* low;
  const char* high;
  const char* message;
};
class Limits_dialog_refuses : public ::testing::TestWithParam<Bad_case> {};

TEST_P(Limits_dialog_refuses, WithItsMessageAndStaysOpen) {
  Scripted_prompt_service prompts;
  Limits_dialog dlg(nullptr, prompts, QStringLiteral("x"), watch_of(Limit_pair{1.0, 2.0}));
  dlg.low_edit().setText(QString::fromUtf8(GetParam().low));
  dlg.high_edit().setText(QString::fromUtf8(GetParam().high));
  dlg.OkBtnClick();
  EXPECT_EQ(prompts.texts(), QStringList{QString::fromUtf8(GetParam().message)});
  // Rejected is also the code of a dialog that was never closed, so this proves that OK did not
  // accept.
  EXPECT_EQ(dlg.QDialog::result(), QDialog::Rejected);
  EXPECT_EQ(dlg.result(), watch_of(Limit_pair{1.0, 2.0}));
}

// An empty field is an error while its box is unticked, not a way to say "no limit". Values such
// as 1e12 get the format message too. In the last row both numbers are readable, so only the
// comparison 5 > 4 refuses it.
INSTANTIATE_TEST_SUITE_P(Table, Limits_dialog_refuses,
                         ::testing::Values(Bad_case{"", "2", "Неверный формат предела"},
                                           Bad_case{"1", "abc", "Неверный формат предела"},
                                           Bad_case{"1;2", "3", "Неверный формат предела"},
                                           Bad_case{"nan", "3", "Неверный формат предела"},
                                           Bad_case{"1e12", "3", "Неверный формат предела"},
                                           Bad_case{"5", "4", "Нижний предел больше верхнего"}));

TEST(Limits_dialog, TheOtherFieldsRoundTripAndAreChecked) {
  Scripted_prompt_service prompts;
  Graph_watch w;
  w.limits.alarm = {10.0, 30.0};
  w.limits.warning = {12.0, std::nullopt};
  w.limits.hold_s = 2.5;
  w.limits.hysteresis = 0.1;
  w.stability = Stability_config{5, 0.001, std::nullopt};
  Limits_dialog dlg(nullptr, prompts, QStringLiteral("x"), w);
  EXPECT_EQ(dlg.warn_low_edit().text(), QStringLiteral("12"));
  EXPECT_TRUE(dlg.no_warn_high().isChecked());
  EXPECT_EQ(dlg.hold_edit().text(), QStringLiteral("2.5"));
  EXPECT_TRUE(dlg.max_drift_edit().text().isEmpty());  // not judged
  // OK without any edit must give back the same watch, so writing the values into the fields and
  // reading them again may lose nothing.
  dlg.OkBtnClick();
  EXPECT_EQ(dlg.result(), w);

  // A negative hold, a window of no minutes and a bound that is no number are refused.
  for (QLineEdit* ed : {&dlg.hold_edit(), &dlg.window_edit(), &dlg.max_sd_edit()}) {
    const QString was = ed->text();
    // The bound gets text that is no number; the other two get a number that is out of their
    // range.
    ed->setText(ed == &dlg.max_sd_edit() ? QStringLiteral("x") : QStringLiteral("-1"));
    prompts.clear_records();
    Limits_dialog* d = &dlg;
    // The earlier OK left the code at Accepted, so without this reset the check below would fail
    // even for a refused click.
    d->setResult(QDialog::Rejected);
    d->OkBtnClick();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Неверный формат числа")});
    EXPECT_EQ(d->QDialog::result(), QDialog::Rejected);
    // OK checks the other fields too, so a bad value left here would spoil the next round.
    ed->setText(was);
  }
  // Typed with a comma, the stability bounds are read; emptied, they are not judged.
  dlg.max_sd_edit().clear();
  dlg.max_drift_edit().setText(QStringLiteral("0,02"));
  dlg.OkBtnClick();
  // An emptied bound becomes nullopt, unlike an emptied alarm limit, which is refused. The window
  // of 5 is carried through unchanged.
  EXPECT_EQ(dlg.result().stability, (Stability_config{5, std::nullopt, 0.02}));
}

}  // namespace
