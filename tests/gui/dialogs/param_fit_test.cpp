// The fit panel of the parameters dialog: points typed or taken from the chart's selected range,
// "Подобрать" filling ed1..ed4 in the text form, nothing sent without "Записать", and the fit
// recorded in calibration.csv with the write of its coefficients.

#include <QComboBox>
#include <QGroupBox>
#include <QTableWidget>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "core/calibration/cvd_fit.h"
#include "param_fixture.h"
#include "support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// A chart with a selected range and fixed means per graph.
struct Fake_range : Range_means {
  // range_means() hands out a fresh copy on each call, so a test can change this list between two
  // clicks and the dialog works with the new values.
  std::vector<Mean> means;
  std::vector<Mean> range_means() const override { return means; }
};

// Adds the steps that every fit test repeats: a point entered the way a user does it, the exact
// standard points, and the readout of one table cell or of all four coefficient fields.
class Param_fit : public Param_dialog {
 protected:
  QTableWidget* table() const { return w<QTableWidget>("FitTable"); }
  // The button appends an empty row, and the texts go into whichever row is last after the click.
  // The table must therefore not be reordered on adding.
  void point(const QString& t, const QString& r) {
    QTest::mouseClick(w<QToolButton>("AddPointBtn"), Qt::LeftButton);
    const int row = table()->rowCount() - 1;
    table()->item(row, 0)->setText(t);
    table()->item(row, 1)->setText(r);
  }
  // IEC 60751 Pt100 points, exact.
  void standard_points() {
    // Three points below zero give the fit something to find C from, as C acts only there. For t =
    // 100 the formula gives 100 * (1 + 0.39083 - 0.005775) = 138.5055.
    const Ksv::Cvd_coeffs k{100, 3.9083e-3, -5.775e-7, -4.183e-12};
    for (double t : {-200.0, -100.0, -40.0, 0.0, 100.0, 250.0, 500.0, 850.0})
      point(QString::number(t), QString::number(Ksv::cvd_resistance(k, t), 'f', 12));
  }
  QString cell(int row, int col) const { return table()->item(row, col)->text(); }
  QStringList fields() const {
    QStringList out;
    // The fields count from 1. Hidden ones are read as well, so the list has four entries whatever
    // tab is shown.
    for (int i = 1; i <= 4; ++i) out << ed(i)->text();
    return out;
  }
};

TEST_F(Param_fit, ShownOnTheTCoefficientTabInServiceModeOnly) {
  open();
  EXPECT_TRUE(w<QWidget>("FitPnl")->isVisible());
  EXPECT_EQ(w<QGroupBox>("FitPnl")->title(), QStringLiteral("Подбор коэффициентов"));
  // In service mode the dialog is taller, 400 against the 326 checked below without it.
  EXPECT_EQ(dlg->height(), 400);
  tab(1);
  EXPECT_FALSE(w<QWidget>("FitPnl")->isVisible());
  EXPECT_TRUE(w<QWidget>("ServicePnl")->isVisible());
  // open() builds a dialog only when there is none, so the old one has to go before the changed
  // setting can reach a new one.
  dlg.reset();
  settings.app.service = false;
  open();
  EXPECT_FALSE(w<QWidget>("FitPnl")->isVisible());
  EXPECT_EQ(dlg->height(), 326);
}

TEST_F(Param_fit, FitFillsTheFourFieldsInTheTextFormAndSendsNothing) {
  open();
  // A value unlike the fitted 100, so the comparison below proves that the field was overwritten.
  ed(1)->setText("1");
  standard_points();
  traffic.clear();
  click("FitBtn");
  EXPECT_TRUE(prompts.records.empty()) << prompts.texts().join("|").toStdString();
  EXPECT_EQ(fields(),
            (QStringList{"1.000000E+02", "3.908300E-03", "-5.775000E-07", "-4.183000E-12"}));
  // Rounding R to 12 decimals costs at most 5e-13 ohm, which at roughly 0.4 ohm per kelvin is
  // about 1e-9 mK. A residual other than 0.00 would come from the fit itself.
  for (int row = 0; row < table()->rowCount(); ++row) EXPECT_EQ(cell(row, 2), "0.00") << row;
  EXPECT_EQ(w<QLabel>("FitResult")->text(), QStringLiteral("СКО 0.00 мК, макс. 0.00 мК"));
  EXPECT_TRUE(w<QLabel>("FitResult")->toolTip().startsWith("Стандартные неопределённости: Ro "));
  // The clock runs on before traffic is checked, so a request started by the fit but sent later
  // would be seen too.
  run();
  EXPECT_TRUE(traffic.empty());
  // An edited point makes its residual stale.
  table()->item(2, 1)->setText("84.3");
  // Row 2 is t = -40 with R of about 84.2707, so 84.3 is a real change. The residual of the row
  // and the summary of the whole fit both go blank.
  EXPECT_EQ(cell(2, 2), QString());
  EXPECT_EQ(w<QLabel>("FitResult")->text(), QString());
}

TEST_F(Param_fit, RefusalsAndBadNumbersAreToldAndLeaveTheFields) {
  open();
  // Sevens mark the fields, so any value written by a refused fit would show.
  for (int i = 1; i <= 4; ++i) ed(i)->setText("7");
  point("0", "100");
  point("", "");  // an empty row is no point and goes
  point("100", "138.5");
  click("FitBtn");
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("Для подбора нужно не менее 3 точек (задано 2)")});
  // Three rows were added and two remain: the empty row is removed even though the fit is then
  // refused for too few points.
  EXPECT_EQ(table()->rowCount(), 2);
  point("200", "175.86.");
  click("FitBtn");
  // The bad row has index 2 and the message calls it point 3, counting from 1. value(1) yields an
  // empty string if there is no second message, so the check fails without reading past the list.
  EXPECT_EQ(prompts.texts().value(1), QStringLiteral("Точка 3: R - неверное число"));
  EXPECT_EQ(fields(), (QStringList{"7", "7", "7", "7"}));
  EXPECT_EQ(prompts.records.back().kind, Prompt_service::Kind::error);
  // The decimal comma of the users' locale is the point.
  table()->item(2, 1)->setText("175,86");
  click("FitBtn");
  // Still the two earlier messages, so the third attempt was accepted without a new one.
  EXPECT_EQ(prompts.records.size(), 2u) << prompts.texts().join("|").toStdString();
  EXPECT_NE(fields(), (QStringList{"7", "7", "7", "7"}));
}

TEST_F(Param_fit, PointsFromTheSelectedRange) {
  open();
  EXPECT_FALSE(w<QPushButton>("TakeRangeBtn")->isEnabled());  // no chart to take from
  Fake_range chart;
  // In these rows the second number of the key is 1 for the R graphs and 2 for the T graphs. The
  // long fractions are there to show the rounding on taking.
  chart.means = {{{0x1A, 1}, u"1A R", 109.73511111, 40},
                 {{0x3D, 2}, u"3D T", 25.1, 40},
                 {{0x2B, 2}, u"Эталон 2B", 25.00004444, 40},
                 {{0x2C, 1}, u"2C R", 110, 40}};  // R graphs are no reference
  dlg->set_range_means(&chart);
  auto* reference = w<QComboBox>("cbReference");
  // Two T graphs plus the entry at index 0, which stands for no reference.
  ASSERT_EQ(reference->count(), 3);
  EXPECT_EQ(reference->itemText(1), QStringLiteral("3D T"));
  EXPECT_EQ(reference->itemText(2), QStringLiteral("Эталон 2B"));
  ASSERT_TRUE(w<QPushButton>("TakeRangeBtn")->isEnabled());

  click("TakeRangeBtn");  // no reference chosen: t is typed by hand
  reference->setCurrentIndex(2);
  click("TakeRangeBtn");
  ASSERT_EQ(table()->rowCount(), 2);
  EXPECT_EQ(cell(0, 0), QString());
  // R is rounded to six decimals and t to four: 109.73511111 becomes 109.735111, and 25.00004444
  // becomes 25.0000.
  EXPECT_EQ(cell(0, 1), QStringLiteral("109.735111"));
  EXPECT_EQ(cell(1, 0), QStringLiteral("25.0000"));
  EXPECT_TRUE(prompts.records.empty());

  // The chosen reference keeps its mean but has no points behind it, and the count decides: the
  // mean is not taken.
  chart.means[2].n = 0;
  click("TakeRangeBtn");
  set("edAddr", "3C");
  // Now both the R graph of 3C and the points of the reference are lacking, yet only the R graph
  // is told. One click gives one message, with R looked up first.
  click("TakeRangeBtn");
  chart.means.clear();  // no range selected
  click("TakeRangeBtn");
  EXPECT_EQ(prompts.texts(),
            (QStringList{"На выделенном участке нет точек графика T эталона 0000002B",
                         "На выделенном участке нет точек графика R термометра 0000003C",
                         "Выделите на графике участок, по которому взять средние"}));
  // None of the three refused clicks left a partly filled row behind.
  EXPECT_EQ(table()->rowCount(), 2);
  dlg->set_range_means(nullptr);
  EXPECT_FALSE(w<QPushButton>("TakeRangeBtn")->isEnabled());
}

// The calculator takes a plateau's mean R from the selected range as Rx1 or Rx2.
TEST_F(Param_fit, CalculatorTakesRx1AndRx2FromTheRange) {
  open();
  set("edAddr", "1A");
  EXPECT_FALSE(w<QToolButton>("TakeRx1Btn")->isEnabled());
  Fake_range chart;
  chart.means = {{{0x1A, 1}, u"1A R", 109.73511111, 40}};
  dlg->set_range_means(&chart);
  QTest::mouseClick(w<QToolButton>("TakeRx1Btn"), Qt::LeftButton);
  EXPECT_EQ(w<QLineEdit>("edRx1")->text(), QStringLiteral("109.735111"));
  // The mean is read anew at each click, so the second button gets 138.5 while the first field
  // keeps its earlier value.
  chart.means[0].mean = 138.5;
  QTest::mouseClick(w<QToolButton>("TakeRx2Btn"), Qt::LeftButton);
  EXPECT_EQ(w<QLineEdit>("edRx2")->text(), QStringLiteral("138.500000"));
  EXPECT_EQ(w<QLineEdit>("edRx1")->text(), QStringLiteral("109.735111"));
  EXPECT_TRUE(prompts.records.empty());
  set("edAddr", "3C");  // no R graph of that thermometer in the range: told, the field stays
  QTest::mouseClick(w<QToolButton>("TakeRx1Btn"), Qt::LeftButton);
  EXPECT_EQ(prompts.texts(),
            QStringList{"На выделенном участке нет точек графика R термометра 0000003C"});
  EXPECT_EQ(w<QLineEdit>("edRx1")->text(), QStringLiteral("109.735111"));
}

// Binary mode keeps the "\r\n" line ends, which the expected texts include. A file that cannot be
// opened gives an empty string.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Param_fit, WrittenFitIsRecordedWithItsPoints) {
  Temp_dir folder;
  const auto csv = folder / "calibration.csv";
  open();
  dlg->set_write_record(nullptr, csv, [] { return Wall_time{1798707905123, 180}; });
  // The values follow the standard curve, for example 100 * (1 + 0.195415 - 0.00144375) =
  // 119.397125 at t = 50. With no point below zero C stays 0, as the record below shows.
  point("0", "100");
  point("50", "119.397125");
  point("100", "138.5055");
  point("200", "175.856");
  click("FitBtn");
  ASSERT_TRUE(prompts.records.empty()) << prompts.texts().join("|").toStdString();
  EXPECT_TRUE(sent().empty());
  click("WriteBtn");
  run();
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  // Edited after the fit: the coefficients are no longer the fit's.
  ed(2)->setText("3.9E-03");
  // The second write appends to the same file, so both records can be looked for in one text.
  click("WriteBtn");
  run();
  const std::string text = file_text(csv);
  // The comment column holds commas, so it stands in quotes. Each point is listed as t, R and
  // residual, with the summary at the end.
  EXPECT_NE(text.find(",1.000000E+02 3.908300E-03 -5.775000E-07 0.000000E+00,ok,\"fit "
                      "t,R,residual_mK: 0,100,0.000; 50,119.397125,0.000; 100,138.5055,0.000; "
                      "200,175.856,0.000; RMS 0.000 mK, max 0.000 mK\"\r\n"),
            std::string::npos)
      << text;
  // Same outcome but an empty comment: changing one field is enough to drop the fit from the
  // record.
  EXPECT_NE(text.find("3.900000E-03 -5.775000E-07 0.000000E+00,ok,\r\n"), std::string::npos)
      << text;
}

}  // namespace
