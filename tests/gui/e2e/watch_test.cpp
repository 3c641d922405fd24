// Watching the network on the demo folder: a thermometer pulled out of the simulated network is
// red on "Состояние" within three polls with one log line, and a coefficient write that the
// thermometer keeps altered is caught and recorded in calibration.csv.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "e2e_fixture.h"
#include "gui/graphs/graphs_page.h"
#include "gui/graphs/range_panel.h"
#include "gui/mainwindow/mainform.h"
#include "gui/params/paramform.h"
#include "gui/state/state_page.h"
#include "sim/sim_controller.h"

namespace {

// Drives the program on the demo folder with the simulator's random faults set to zero, so that
// whatever goes wrong is the test's own doing: a thermometer erased from the simulated network or
// a coefficient error asked for in the ini. Results are read from the window, the recorded prompts
// and the files in the folder. start_demo comes first; log lines are counted after close_and_end.
// The tests of the parameter dialog work inside a callback that runs while the dialog is open and
// has to close it.
class Watching : public E2e_fixture {
 protected:
  void start_demo(const std::vector<std::string>& sim_lines) {
    make_demo_folder();
    if (HasFatalFailure()) return;
    // No faults of the simulator's own beside what the test does.
    std::vector<std::string> lines = {"Seed=7",          "ResetRate=0",       "SilenceRate=0",
                                      "GarbageRate=0",   "StatusErrorRate=0", "UnplugRate=0",
                                      "ApplyResetRate=0"};
    lines.insert(lines.end(), sim_lines.begin(), sim_lines.end());
    append_ini(lines);
    start();
    // The simulator is reached through this pointer later, so a start without one ends the test
    // here.
    ASSERT_NE(program->simulator(), nullptr);
  }
  TMainFrm& frm() { return program->window(); }
  long logged(const std::string& message) {
    const std::string log = read_file("log.txt");
    long n = 0;
    // "]\t" before and CRLF after the message let only whole messages count, not longer ones that
    // contain it. Stepping pos past each hit keeps find from returning the same one for ever.
    for (std::size_t pos = 0; (pos = log.find("]\t" + message + "\r\n", pos)) != std::string::npos;
         ++pos)
      ++n;
    return n;
  }
};

TEST_F(Watching, PulledOutThermometerIsRedWithinThreePollsWithOneLogLine) {
  start_demo({});
  if (HasFatalFailure()) return;
  frm().pages().setCurrentWidget(&frm().state_page());
  QTest::mouseClick(&frm().graphs().record_button(), Qt::LeftButton);
  const unsigned period = frm().polling().DataTimer().interval();
  // One interval for each of the four thermometers and 300 ms to spare.
  run_for(4 * period + 300);
  Net_state_model& model = frm().state_page().model();
  // Red is read as "the row's first cell has a background at all"; the colour itself is not
  // compared.
  const auto red = [&model](int row) {
    return model.data(model.index(row, 0), Qt::BackgroundRole).isValid();
  };
  ASSERT_EQ(model.rowCount(), 4);
  // Row 3 must be plain before the removal, or the later check would prove nothing.
  EXPECT_FALSE(red(3));

  // A reference to the simulator's live list: erasing 0x2D silences it while the model still has
  // its row.
  auto& th = program->simulator()->network().thermometers();
  th.erase(std::remove_if(th.begin(), th.end(), [](const auto& t) { return t.address == 0x2D; }),
           th.end());
  // Three rounds of four intervals, the limit allowed for turning red.
  run_for(3 * 4 * period);
  EXPECT_TRUE(red(3));
  EXPECT_FALSE(red(0));
  EXPECT_EQ(frm().status_panel(6).text(), QStringLiteral("Нет ответа: 0000002D Контрольный"));
  // Three more silent rounds, which must not add a second log line.
  run_for(3 * 4 * period);
  close_and_end();
  EXPECT_EQ(logged("no reply: 0000002D"), 1);
  EXPECT_EQ(logged("no reply: 0000001A"), 0);
}

TEST_F(Watching, AlteredCoefficientWriteIsCaughtAndRecorded) {
  // The error is relative: 1.0002 × 1.0001 reads back as 1.000300 and -0.05 × 1.0001 as -0.050005,
  // the values expected below.
  start_demo({"CoeffError=1E-4"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(with_modal(
      [&] { frm().action("ParamBtn").trigger(); },
      [&](QWidget& dlg) {
        const auto field = [&dlg](const char* name) {
          return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        field("edAddr")->setText(QStringLiteral("1B"));
        field("edPassword")->setText(QStringLiteral("0"));
        dlg.findChild<QTabWidget*>(QStringLiteral("Tabs"))->setCurrentIndex(1);
        field("ed1")->setText(QStringLiteral("1.0002"));
        field("ed2")->setText(QStringLiteral("-0.05"));
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("WriteBtn")), Qt::LeftButton);
        // The dialog stays open while the write and the read-back go over the simulated network;
        // rejecting it earlier would cut into that exchange.
        run_for(4000);
        static_cast<QDialog&>(dlg).reject();
      }));
  ASSERT_EQ(prompts.texts(),
            QStringList{QStringLiteral("Коэффициенты в термометре не совпадают с записанными")});
  const std::vector<std::string> lines = crlf_lines(read_file("calibration.csv"));
  // The header and one row: a single write is recorded once.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "time,address,what,written,read_back,outcome,comment");
  // The pattern starts at the comma after the time, which differs from run to run.
  EXPECT_NE(lines[1].find(",0000001B,R коэфф.,1.000200E+00 -5.000000E-02,1.000300E+00 "
                          "-5.000500E-02,mismatch"),
            std::string::npos)
      << lines[1];
  close_and_end();
  EXPECT_EQ(logged("coefficients mismatch: 0000001B written 1.000200E+00 -5.000000E-02, read "
                   "1.000300E+00 -5.000500E-02"),
            1);
}

// A plateau on the chart: the fit panel takes this thermometer's mean R and the reference's mean
// T over the range selected on the chart.
TEST_F(Watching, FitPointTakenFromTheSelectedRange) {
  start_demo({});
  if (HasFatalFailure()) return;
  QTest::mouseClick(&frm().graphs().record_button(), Qt::LeftButton);
  run_for(3000);
  // Set before the dialog opens, which then has to offer its button for taking the range.
  frm().graphs().range_panel().set_range(std::pair{0.0, 1.0});
  // Copied out of the table, because the dialog's widgets are not used after it closes.
  QString t, r;
  int references = 0;
  ASSERT_TRUE(with_modal(
      [&] { frm().action("ParamBtn").trigger(); },
      [&](QWidget& dlg) {
        dlg.findChild<QLineEdit*>(QStringLiteral("edAddr"))->setText(QStringLiteral("1A"));
        auto* reference = dlg.findChild<QComboBox*>(QStringLiteral("cbReference"));
        // The first entry is not counted as a reference, so index 1 is the first real one.
        references = reference->count() - 1;
        reference->setCurrentIndex(1);
        auto* take = dlg.findChild<QPushButton*>(QStringLiteral("TakeRangeBtn"));
        EXPECT_TRUE(take->isEnabled());
        take->click();
        auto* table = dlg.findChild<QTableWidget*>(QStringLiteral("FitTable"));
        // item() is null for a cell that does not exist. Without exactly one row both strings stay
        // empty, and the number checks after the dialog fail.
        if (table->rowCount() == 1) {
          t = table->item(0, 0)->text();
          r = table->item(0, 1)->text();
        }
        static_cast<QDialog&>(dlg).reject();
      }));
  EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join("|").toStdString();
  EXPECT_GT(references, 0);
  bool ok_t = false, ok_r = false;
  EXPECT_GT(r.toDouble(&ok_r), 0) << r.toStdString();
  // T may be zero or negative, so only its reading as a number is checked, while R must be above
  // 0.
  t.toDouble(&ok_t);
  EXPECT_TRUE(ok_t && ok_r) << t.toStdString() << " " << r.toStdString();
  close_and_end();
}

}  // namespace
