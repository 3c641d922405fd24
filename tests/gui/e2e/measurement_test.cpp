// The whole road of a measurement in the main window on the demo folder: automatic connection,
// a recording on the simulated network, export, save, close, the files on disk, and a second
// start on what the first one left.

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include "core/data/data_series.h"
#include "core/netconfig/net_config.h"
#include "core/polling/polling.h"
#include "core/stats/rstats.h"
#include "e2e_fixture.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "sim/sim_controller.h"

namespace {

// "." whatever the C locale: std::stod would read "1086.58" as 1086 under a comma locale.
double number(const std::string& text) {
  double v = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

struct Graph_copy {
  Series_id id;
  std::vector<double> x, y;
};

std::vector<Graph_copy> copy_graphs(const Data_store& store) {
  std::vector<Graph_copy> out;
  for (const Data_ptr& g : store) {
    Graph_copy c{g->id(), {}, {}};
    for (int i = 0; i < g->count(); ++i) {
      c.x.push_back(g->x(i));
      c.y.push_back(g->y(i));
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The graphs of the demo's lgc.txt, in order.
const std::vector<std::string> demo_graph_lines = {
    "(00001a 1) ff0000 1", "(00001a 2) ff 1",     "(00001b 1) ff00 1", "(00001b 2) 0 1",
    "(00002c 1) ff00ff 1", "(00002c 2) ff0000 1", "(00002d 1) ff 1",   "(00002d 2) ff00 1"};

const char* const sim_name = "KSV Simulator #SIM0001";

std::string utf16le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

bool near_g6(double written, double value) {
  return std::fabs(written - value) <= 5e-6 * std::max(1.0, std::fabs(value));
}

}  // namespace

class Whole_program : public E2e_fixture {
 protected:
  TMainFrm& frm() { return program->window(); }
  Graphs_page& page() { return frm().graphs(); }
  QString cell(int col, int row) { return page().graph_list().cell_text(col, row); }
};

// What a newcomer sees a few seconds after "Запись" on the demo: every line inside the scale,
// away from its edges and from the other lines, and the newest points in the time window.
TEST_F(Whole_program, DemoFirstSightShowsEveryLineApartInsideTheScale) {
  make_demo_folder();
  if (HasFatalFailure()) return;
  start();
  ASSERT_TRUE(page().record_button().isEnabled());
  QTest::mouseClick(&page().record_button(), Qt::LeftButton);
  run_for(5000);
  const QCPRange values = page().plot().yAxis2->range();
  const QCPRange times = page().plot().xAxis->range();
  std::vector<double> newest;
  for (const Data_ptr& g : page().store()) {
    ASSERT_GT(g->count(), 1);
    ASSERT_TRUE(g->visible());
    const double y = g->y(g->count() - 1);
    EXPECT_GT(y, values.lower + 0.05 * values.size()) << y;
    EXPECT_LT(y, values.upper - 0.05 * values.size()) << y;
    EXPECT_TRUE(times.contains(g->x(g->count() - 1)));
    newest.push_back(y);
  }
  std::sort(newest.begin(), newest.end());
  for (std::size_t i = 1; i < newest.size(); ++i)
    EXPECT_GT(newest[i] - newest[i - 1], 0.02 * values.size())
        << newest[i - 1] << " and " << newest[i] << " merge";
  close_and_end();
}

TEST_F(Whole_program, RecordExportSaveCloseAndStartAgain) {
  make_demo_folder();
  if (HasFatalFailure()) return;
  // Fixed random numbers, and reset reports now and then instead of a measurement.
  append_ini({"Seed=7", "ResetRate=0.08"});
  const std::string lnc_before = read_file("lnc.txt");
  const std::string lgc_before = read_file("lgc.txt");
  ASSERT_EQ(crlf_lines(lgc_before), demo_graph_lines);

  start();
  ASSERT_NE(program->simulator(), nullptr);
  // Connected by itself to the adapter used last.
  EXPECT_EQ(frm().status_panel(0).text(),
            QStringLiteral("Адаптер: ") + QString::fromLatin1(sim_name));
  EXPECT_EQ(frm().link().device(), program->simulator()->device());
  ASSERT_TRUE(page().record_button().isEnabled());
  ASSERT_EQ(frm().net_config().size(), 4u);
  EXPECT_EQ(frm().net_config().description(2), u"Калибратор");
  ASSERT_EQ(page().graph_list().row_count(), 8);
  EXPECT_EQ(cell(Graph_list::col_link, 1), QStringLiteral(" 0000001A-R  "));
  EXPECT_EQ(cell(Graph_list::col_link, 8), QStringLiteral(" 0000002D-T  "));

  // "Настройки": export to .xls from now on, through the real dialog.
  ASSERT_TRUE(with_modal([&] { frm().action("SettingsBtn").trigger(); },
                         [](QWidget& dlg) {
                           auto* box = dlg.findChild<QCheckBox*>(QStringLiteral("cbExport"));
                           ASSERT_NE(box, nullptr);
                           EXPECT_TRUE(box->isChecked());
                           box->setChecked(false);
                           QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("OkBtn")),
                                             Qt::LeftButton);
                         }));
  EXPECT_FALSE(frm().app_settings().export2txt);
  frm().resize(700, 500);
  frm().move(60, 50);

  // "Запись", then four dozen polling periods: every thermometer a dozen times.
  QTest::mouseClick(&page().record_button(), Qt::LeftButton);
  ASSERT_TRUE(page().recording());
  EXPECT_EQ(page().record_button().text(), QStringLiteral("Стоп"));
  EXPECT_FALSE(frm().action("ExportAction").isEnabled());
  const unsigned period = frm().polling().DataTimer().interval();
  EXPECT_EQ(period, 310u);
  run_for(48 * period + 100);  // and the last reply

  const Data_store& store = page().store();
  ASSERT_EQ(store.size(), 8u);
  int points = 0, row = 0;
  for (const Data_ptr& g : store) {
    ++row;
    SCOPED_TRACE(row);
    EXPECT_GE(g->count(), 6);
    points += g->count();
    ASSERT_GT(g->count(), 0);
    const double last = g->y(g->count() - 1);
    // The demo's thermometers sit at 15, 35, 55 and 75 degrees; R of a Pt100 there.
    const double t = 15 + 20 * ((row - 1) / 2);
    if (g->id().value_number == 1)
      EXPECT_NEAR(last, 100 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t), 0.5) << t;
    else
      EXPECT_NEAR(last, t, 0.7);
    EXPECT_EQ(cell(Graph_list::col_value, row), QString::asprintf("%8.2f", last));
    // The chart draws the same points, and its time window holds the newest one.
    const QCPGraph* drawn = page().plot().graph(row - 1);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->dataCount(), g->count());
    EXPECT_TRUE(drawn->visible());
    EXPECT_TRUE(page().plot().xAxis->range().contains(g->x(g->count() - 1)));
  }
  // R and T of one reply share a time.
  EXPECT_EQ(store.at(0)->x(0), store.at(1)->x(0));

  // A reset report was counted, and it cost its thermometer a point.
  unsigned resets = 0;
  for (const RStats::Entry& e : frm().stats().entries()) {
    resets += e.total;
    EXPECT_EQ(e.total, e.ext) << "ResetBits 01 is an external reset";
  }
  EXPECT_GE(resets, 1u);
  EXPECT_EQ(points, 2 * (48 - static_cast<int>(resets)));
  // "Статистика" shows it.
  ASSERT_TRUE(with_modal(
      [&] { frm().action("StatBtn").trigger(); },
      [&](QWidget& dlg) {
        auto* grid = dlg.findChild<QTableWidget*>(QStringLiteral("Grid"));
        ASSERT_NE(grid, nullptr);
        unsigned shown = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
          if (const QTableWidgetItem* total = grid->item(r, 7)) shown += total->text().toUInt();
        EXPECT_EQ(shown, resets);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
      }));

  QTest::mouseClick(&page().record_button(), Qt::LeftButton);
  ASSERT_FALSE(page().recording());
  run_for(1000);
  const std::vector<Graph_copy> recorded = copy_graphs(store);
  // A scale position and a frame other than the defaults, to be kept at close.
  page().chart_view().scale_slider().setValue(3);
  page().chart_view().FramePopupItemClick(2);
  const Chart_settings chart = page().chart_settings();
  ASSERT_NE(chart.raxis, 0);

  // "Экспорт" offers .xls first now; then "Сохранить".
  const std::filesystem::path export_file = dir / "values.xls";
  const std::filesystem::path data_file = dir / "run.ngd";
  prompts.files.push_back(QString::fromStdString(export_file.string()));
  frm().action("ExportAction").trigger();
  ASSERT_FALSE(prompts.file_dialogs.empty());
  EXPECT_EQ(prompts.file_dialogs.back().filter_index, 0);
  EXPECT_EQ(prompts.file_dialogs.back().default_suffix, QStringLiteral("xls"));
  prompts.files.push_back(QString::fromStdString(data_file.string()));
  frm().action("SaveAction").trigger();
  EXPECT_FALSE(page().unsaved());

  // Saved: closing asks nothing.
  close_and_end();
  EXPECT_TRUE(prompts.records.empty()) << prompts.texts().join(QLatin1Char('|')).toStdString();

  // ksvmon.ini: the keys written at close; the lines the program does not write are kept.
  const Ini_map keys = ini();
  const std::map<std::string, std::map<std::string, std::string>> expected = {
      {"Form",
       {{"maximized", "0"}, {"width", "700"}, {"height", "500"}, {"left", "60"}, {"top", "50"}}},
      {"App",
       {{"NetCfg", "1"},
        {"GraphCfg", "1"},
        {"Adapter", "1"},
        {"Log", "1"},
        {"Export2txt", "0"},
        {"Polling_time", "1"}}},
      {"PrevSettings", {{"LastAdapter", sim_name}}},
      {"Chart", {{"MaxY", "150"}, {"RAxis", std::to_string(chart.raxis)}, {"Frame", "2"}}},
      // The parameters dialog was not shown: its initial reference texts.
      {"Calc", {{"Ro1", "500.136"}, {"Ro2", "500.136"}}},
      {"Adapters", {{"A1", "KSV Simulator"}}},
      {"Simulator",
       {{"Enabled", "1"}, {"Addresses", "1A,1B,2C,2D"}, {"Seed", "7"}, {"ResetRate", "0.08"}}}};
  for (const auto& [section, values] : expected)
    for (const auto& [key, value] : values) {
      ASSERT_TRUE(keys.count(section)) << section;
      const auto& s = keys.at(section);
      EXPECT_TRUE(s.count(key) && s.at(key) == value)
          << "[" << section << "] " << key << " = " << (s.count(key) ? s.at(key) : "(missing)");
    }

  // lnc.txt: UTF-16 LE after FF FE, CR LF after every line, the same configuration.
  const std::string lnc = read_file("lnc.txt");
  EXPECT_EQ(lnc, lnc_before);
  EXPECT_EQ(lnc, "\xFF\xFE" + utf16le(u"0000001A\r\nТермостат 1\r\n0000001B\r\nТермостат 2\r\n"
                                      u"0000002C\r\nКалибратор\r\n0000002D\r\nКонтрольный\r\n"));

  // lgc.txt: the same graphs, no points.
  EXPECT_EQ(crlf_lines(read_file("lgc.txt")), demo_graph_lines);
  EXPECT_EQ(read_file("lgc.txt"), lgc_before);

  // The export: a header field per graph, then a line per point index, "%10.2f" or "----".
  const std::vector<std::string> exported = crlf_lines(read_path(export_file));
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(exported[0],
            "      1a-R\t      1a-T\t      1b-R\t      1b-T\t"
            "      2c-R\t      2c-T\t      2d-R\t      2d-T\t");
  std::size_t longest = 0;
  for (const Graph_copy& g : recorded) longest = std::max(longest, g.y.size());
  ASSERT_EQ(exported.size(), longest + 1);
  for (std::size_t i = 0; i < longest; ++i) {
    const std::string& line = exported[i + 1];
    ASSERT_EQ(line.size(), 11 * recorded.size()) << line;
    for (std::size_t k = 0; k < recorded.size(); ++k) {
      const std::string field = line.substr(11 * k, 10);
      EXPECT_EQ(line[11 * k + 10], '\t');
      if (i < recorded[k].y.size())
        EXPECT_EQ(field, QString::asprintf("%10.2f", recorded[k].y[i]).toStdString());
      else
        EXPECT_EQ(field, "      ----");
    }
  }
  // A reset cost some thermometer a line: its fields end in "----".
  EXPECT_NE(read_path(export_file).find("      ----\t"), std::string::npos);

  // The .ngd: every graph's header, then its points with 6 significant digits.
  const std::vector<std::string> ngd = crlf_lines(read_path(data_file));
  const std::regex point_line(R"(^(\S+) (\S+)$)");
  std::size_t at = 0;
  for (std::size_t k = 0; k < recorded.size(); ++k) {
    SCOPED_TRACE(demo_graph_lines[k]);
    ASSERT_LT(at, ngd.size());
    EXPECT_EQ(ngd[at++], demo_graph_lines[k]);
    for (std::size_t i = 0; i < recorded[k].x.size(); ++i, ++at) {
      ASSERT_LT(at, ngd.size());
      std::smatch m;
      ASSERT_TRUE(std::regex_match(ngd[at], m, point_line)) << ngd[at];
      EXPECT_TRUE(near_g6(number(m[1]), recorded[k].x[i])) << ngd[at];
      EXPECT_TRUE(near_g6(number(m[2]), recorded[k].y[i])) << ngd[at];
    }
  }
  EXPECT_EQ(at, ngd.size());

  // The log on disk has the recording and the traffic.
  const std::string log = read_file("log.txt");
  EXPECT_NE(log.find("\tstart record\r\n"), std::string::npos);
  EXPECT_NE(log.find("\tstop record\r\n"), std::string::npos);
  EXPECT_NE(log.find("\t--->\t1A 01\r\n"), std::string::npos);

  // Started again on the same folder: the same graphs (without points), network, settings.
  start();
  EXPECT_EQ(frm().link().device(), program->simulator()->device());
  EXPECT_EQ(frm().net_config().size(), 4u);
  EXPECT_EQ(frm().net_config().description(3), u"Контрольный");
  const std::vector<Graph_copy> again = copy_graphs(page().store());
  ASSERT_EQ(again.size(), recorded.size());
  for (std::size_t k = 0; k < again.size(); ++k) {
    EXPECT_EQ(again[k].id, recorded[k].id);
    EXPECT_TRUE(again[k].x.empty());
    EXPECT_EQ(page().store().at(static_cast<unsigned>(k))->color(),
              std::stoul(demo_graph_lines[k].substr(11), nullptr, 16));
  }
  EXPECT_EQ(cell(Graph_list::col_link, 3), QStringLiteral(" 0000001B-R  "));
  EXPECT_EQ(page().chart_settings().raxis, chart.raxis);
  EXPECT_EQ(page().chart_settings().frame, 2);
  EXPECT_FALSE(frm().app_settings().export2txt);
  EXPECT_EQ(frm().size(), QSize(700, 500));
  EXPECT_EQ(frm().pos(), QPoint(60, 50));

  // And it records again at once.
  QTest::mouseClick(&page().record_button(), Qt::LeftButton);
  run_for(8 * period);
  EXPECT_GT(page().store().at(0)->count(), 0);
  QTest::mouseClick(&page().record_button(), Qt::LeftButton);
  prompts.answers.push_back(Prompt_service::Answer::no);  // do not save these points
  close_and_end();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].text,
            QStringLiteral("Измеренные значения не сохранены.\nСохранить их в файл?"));
  EXPECT_EQ(read_file("lgc.txt"), lgc_before);
}
