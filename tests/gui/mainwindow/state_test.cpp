// The page "Состояние", the silence of a thermometer, and the limits of graphs with their
// alarms, in the main window on the simulated network and the manual clock.

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "core/data/graph_limits.h"
#include "gui/chart/qcp_chart.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/range_panel.h"
#include "gui/state/state_page.h"
#include "main_fixture.h"
#include "support/dark_palette.h"

namespace {

class State_window : public Main_fixture {
 protected:
  void start_connected(const std::vector<std::uint32_t>& in_sim = {0x1A, 0x2B, 0x3C}) {
    write_ini_connecting();
    Net_config c;
    c.add(0x1A, u"Ванна");
    c.add(0x2B, u"");
    c.add(0x3C, u"Печь");
    EXPECT_TRUE(c.save(dir / "lnc.txt").saved);
    start(quiet_sim(in_sim));
    ASSERT_EQ(frm->link().device(), sim->device());
    frm->pages().setCurrentWidget(&frm->state_page());
  }
  Net_state_model& model() { return frm->state_page().model(); }
  QString cell(int row, int col) {
    return model().data(model().index(row, col), Qt::DisplayRole).toString();
  }
  bool red(int row) {
    return model().data(model().index(row, 0), Qt::BackgroundRole) ==
           QVariant(Net_state_model::silent_color());
  }
  // Starts a recording; the clock then stands just before the first tick, so that each rotation
  // below ends after the reply or time-out of its last poll.
  void record() {
    frm->graphs().RecordBtnClick();
    clock.advance(300);
  }
  // Full rotations over the three thermometers, in small steps so every timer gets its turn.
  void rotations(int n) {
    const std::uint64_t end = clock.now_ms() + 3ull * n * frm->polling().DataTimer().interval();
    while (clock.now_ms() < end) clock.advance(10);
  }
  long count_since(std::size_t mark, const std::string& line) {
    const auto l = log_since(mark);
    return std::count(l.begin(), l.end(), line);
  }
  QString alert() { return frm->status_panel(6).text(); }
};

TEST_F(State_window, PulledOutThermometerIsToldOnceMarkedRedAndWelcomedBack) {
  start_connected();
  record();
  rotations(2);
  ASSERT_EQ(model().rowCount(), 3);
  EXPECT_EQ(cell(2, Net_state_model::col_address), QStringLiteral("0000003C"));
  EXPECT_EQ(cell(2, Net_state_model::col_description), QStringLiteral("Печь"));
  EXPECT_EQ(cell(2, Net_state_model::col_replies), QStringLiteral("2"));
  EXPECT_EQ(cell(2, Net_state_model::col_share), QStringLiteral("100 %"));
  EXPECT_FALSE(red(2));

  auto& th = sim->network().thermometers();
  const Sim_thermometer kept = th[2];
  th.erase(th.begin() + 2);
  const std::size_t mark = log_mark();
  rotations(2);
  EXPECT_EQ(count_since(mark, "no reply: 0000003C"), 0);
  EXPECT_FALSE(red(2));
  rotations(1);
  EXPECT_EQ(count_since(mark, "no reply: 0000003C"), 1);
  EXPECT_EQ(alert(), QStringLiteral("Нет ответа: 0000003C Печь"));
  EXPECT_TRUE(red(2));
  EXPECT_FALSE(red(0));
  // Missed polls beyond the third add only the link's own failure lines.
  rotations(3);
  EXPECT_EQ(count_since(mark, "no reply: 0000003C"), 1);
  EXPECT_EQ(cell(2, Net_state_model::col_timeouts), QStringLiteral("6"));
  EXPECT_EQ(cell(2, Net_state_model::col_share), QStringLiteral("25.0 %"));
  const auto since = log_since(mark);
  EXPECT_EQ(std::count(since.begin(), since.end(), "--->\t3C 01"), 6);

  th.push_back(kept);
  rotations(2);
  EXPECT_EQ(count_since(mark, "reply again: 0000003C"), 1);
  EXPECT_EQ(alert(), QString());
  EXPECT_FALSE(red(2));

  // A new recording counts afresh.
  frm->graphs().RecordBtnClick();
  record();
  EXPECT_EQ(cell(2, Net_state_model::col_replies), QString());
}

// Under a dark desktop palette the page is dark, the silent row keeps its pale red with dark
// text, and the status bar's alert is a red that reads on the dark bar.
TEST_F(State_window, UnderADarkPaletteTheSilentRowAndTheAlertStayReadable) {
  const QPalette saved = QApplication::palette();
  const auto restore = qScopeGuard([&saved] { QApplication::setPalette(saved); });
  QApplication::setPalette(dark_palette());
  start_connected({0x1A, 0x3C});
  record();
  rotations(3);
  ASSERT_TRUE(red(1));
  frm->state_page().model().refresh();
  auto* table = frm->state_page().findChild<QTableView*>();
  ASSERT_NE(table, nullptr);
  const QImage shot = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto cell = [&](int row) {
    return table->visualRect(model().index(row, Net_state_model::col_address))
        .adjusted(1, 1, -1, -1);
  };
  EXPECT_EQ(background_of(shot, cell(1)), Net_state_model::silent_color());
  EXPECT_GE(text_contrast(shot, cell(1)), 4.5) << "the silent row";
  EXPECT_EQ(background_of(shot, cell(0)), QColor(30, 30, 30));
  EXPECT_GE(text_contrast(shot, cell(0)), 4.5) << "a row in the palette's colours";

  QLabel& alert_panel = frm->status_panel(6);
  ASSERT_TRUE(alert_panel.isVisibleTo(frm.get()));
  const QImage label = alert_panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor text = alert_panel.palette().color(QPalette::WindowText);
  EXPECT_GT(text.red(), text.green() + 60) << "still red";
  EXPECT_GE(text_contrast(label, label.rect()), 4.5);
}

TEST_F(State_window, SilenceWithoutDescriptionAndOfThermometerLeavingTheConfiguration) {
  start_connected({0x1A, 0x3C});
  record();
  rotations(3);
  EXPECT_EQ(alert(), QStringLiteral("Нет ответа: 0000002B"));
  EXPECT_TRUE(red(1));
  Net_config c;
  c.add(0x1A, u"Ванна");
  frm->apply_net_config(c);
  EXPECT_EQ(alert(), QString());
  clock.advance(300);
  EXPECT_EQ(model().rowCount(), 1);
}

TEST_F(State_window, RecordingResumedAfterALostAdapterKeepsItsCounters) {
  start_connected();
  record();
  rotations(2);
  ASSERT_EQ(cell(0, Net_state_model::col_replies), QStringLiteral("2"));
  sim->unplug();
  clock.advance(5);
  QApplication::processEvents();
  ASSERT_FALSE(frm->graphs().recording());
  sim->replug();
  clock.advance(5);
  ASSERT_TRUE(frm->graphs().recording());  // resumed by itself
  clock.advance(300);
  EXPECT_EQ(cell(0, Net_state_model::col_replies), QStringLiteral("2"));
  rotations(1);
  EXPECT_EQ(cell(0, Net_state_model::col_replies), QStringLiteral("3"));
}

TEST_F(State_window, PageShowsTheLastValuesAndTheAgeAndRefreshesAtMostFourTimesASecond) {
  start_connected();
  frm->polling().dispatch_reply(Ksv::ok, "1A 01 00 108.25 21.3");
  clock.advance(3000);
  EXPECT_EQ(cell(0, Net_state_model::col_r), QStringLiteral("108.2500"));
  EXPECT_EQ(cell(0, Net_state_model::col_t), QStringLiteral("21.3000"));
  EXPECT_EQ(cell(0, Net_state_model::col_age), QStringLiteral("3 с назад"));
  EXPECT_EQ(cell(0, Net_state_model::col_share), QStringLiteral("—"));  // nothing polled
  EXPECT_EQ(cell(1, Net_state_model::col_replies), QString());
  EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Адрес"));

  int changes = 0;
  QObject::connect(&model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
  frm->graphs().RecordBtnClick();
  for (int i = 0; i < 100; ++i) clock.advance(10);  // replies all along
  EXPECT_GE(changes, 1);
  EXPECT_LE(changes, 4);

  // Hidden, it does nothing at all.
  frm->pages().setCurrentIndex(0);
  changes = 0;
  for (int i = 0; i < 100; ++i) clock.advance(10);
  EXPECT_EQ(changes, 0);
}

// Gaps that a wrong counter would slip through: polls that all went unanswered give 0 %, not
// "—"; a reply that comes from another address than the one polled answers nobody's poll; and
// the age goes on each second with no traffic at all.
TEST_F(State_window, ShareOfUnansweredPollsForeignRepliesAndTheAgeGoingOn) {
  start_connected({0x1A, 0x2B});  // 0x3C does not answer
  record();
  rotations(2);
  EXPECT_EQ(cell(2, Net_state_model::col_share), QStringLiteral("0 %"));
  EXPECT_EQ(cell(2, Net_state_model::col_replies), QStringLiteral("0"));
  EXPECT_EQ(cell(0, Net_state_model::col_share), QStringLiteral("100 %"));

  // A poll to 0x3C answered in the name of 0x2B: a reply of 0x2B, answering no poll.
  const Exchange_stats& ex = frm->session().exchange();
  for (int i = 0; i < 1000 && !ex.find(0x3C)->awaiting; ++i) clock.advance(10);
  ASSERT_TRUE(ex.find(0x3C)->awaiting);
  const Exchange_counters before = *ex.find(0x2B);
  frm->polling().dispatch_reply(Ksv::ok, "2B 01 00 108.25 21.3");
  frm->graphs().RecordBtnClick();  // nothing more goes out
  EXPECT_EQ(ex.find(0x2B)->replies, before.replies + 1);
  EXPECT_EQ(ex.find(0x2B)->answered, before.answered);
  EXPECT_EQ(ex.find(0x3C)->answered, 0u);
  EXPECT_EQ(cell(2, Net_state_model::col_share), QStringLiteral("0 %"));

  // Nothing more on the wire: the age moves on with the clock alone.
  clock.advance(250);
  EXPECT_EQ(cell(1, Net_state_model::col_age), QStringLiteral("0 с назад"));
  for (int second = 1; second <= 3; ++second) {
    clock.advance(1000);
    EXPECT_EQ(cell(1, Net_state_model::col_age), QStringLiteral("%1 с назад").arg(second));
  }
}

class Limits_window : public Main_fixture {
 protected:
  void start_with_limits() {
    write_file("ksvmon.ini", "[App]\nLog=1\n[Limits]\n(00001a 1)=10;20\n");
    write_graphs({{0x1A, 1}, {0x1A, 2}, {}});
    start();
  }
  void reply(const char* r) {
    frm->polling().dispatch_reply(Ksv::ok, std::string("1A 01 00 ") + r);
  }
  Graph_list& list() { return frm->graphs().graph_list(); }
  QString alert() { return frm->status_panel(6).text(); }
};

TEST_F(Limits_window, CrossingShownAndLoggedOnceReturnLoggedOnce) {
  start_with_limits();
  const Series_id r{0x1A, 1};
  ASSERT_EQ(frm->graphs().limits().get(r), (Limit_pair{10.0, 20.0}));
  std::size_t mark = log_mark();
  // One value beyond the limit raises nothing before the hold time (10 s) has passed.
  reply("25 20.1");
  EXPECT_TRUE(log_since(mark).empty());
  clock.advance(10000);
  reply("26 20.1");
  reply("27 20.1");
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"alarm: 0000001A-R 26 > 20"}));
  EXPECT_EQ(alert(), QStringLiteral("Тревога: 0000001A-R 26"));
  EXPECT_TRUE(frm->graphs().limits().alarmed(r));
  EXPECT_TRUE(
      frm->graphs().alarm_banner().text().startsWith(QStringLiteral("Тревога: 0000001A-R 26 (")));

  // Acknowledged: out of the banner and the status bar, still raised, and nothing new while it
  // stays out.
  mark = log_mark();
  frm->graphs().ack_button().click();
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"alarm acknowledged: 0000001A-R"}));
  EXPECT_EQ(alert(), QString());
  EXPECT_TRUE(frm->graphs().alarm_banner().text().isEmpty());
  EXPECT_TRUE(frm->graphs().limits().alarmed(r));
  reply("28 20.1");

  mark = log_mark();
  reply("15 20.1");
  reply("16 20.1");
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"alarm cleared: 0000001A-R"}));
  EXPECT_EQ(alert(), QString());
  mark = log_mark();
  reply("5.5 20.1");
  clock.advance(10000);
  reply("5.5 20.1");
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"alarm: 0000001A-R 5.5 < 10"}));
  EXPECT_EQ(alert(), QStringLiteral("Тревога: 0000001A-R 5.5"));  // raised again: shown again
  // Cleared values end the alarm without a log line of their own.
  prompts.answers.push_back(Prompt_service::Answer::yes);
  frm->graphs().ClearBtnClick();
  EXPECT_EQ(alert(), QString());
  EXPECT_FALSE(frm->graphs().limits().alarmed(r));
}

// Another file opened: the alarms of the values shown before end with them.
TEST_F(Limits_window, OpeningAFileEndsTheAlarmShown) {
  start_with_limits();
  reply("25 20.1");
  clock.advance(10000);  // the hold time
  reply("25 20.1");
  EXPECT_EQ(alert(), QStringLiteral("Тревога: 0000001A-R 25"));
  In_memory_chart chart;
  Data_store other(chart, {});
  other.add(Series_id{0x1A, 1});
  other.add_values(0x1A, {15.f, 20.f}, 0.0);
  EXPECT_TRUE(Ksv::save_graph_file(dir / "other.ngd", other).saved);
  prompts.answers.push_back(Prompt_service::Answer::no);  // the unsaved values: not saved
  prompts.files.push_back(QString::fromStdString((dir / "other.ngd").string()));
  frm->graphs().open_graphs();
  ASSERT_EQ(frm->graphs().store().size(), 1u);
  EXPECT_EQ(alert(), QString());
  EXPECT_FALSE(frm->graphs().limits().alarmed(Series_id{0x1A, 1}));
  EXPECT_FALSE(frm->graphs().alarm_banner().isVisible());
}

TEST_F(Limits_window, WarningShownBeforeTheAlarmAndStabilityMarkedInTheList) {
  write_net_config({0x1A});
  start_with_limits();
  Net_state_model& state = frm->state_page().model();
  const auto background = [&state] {
    state.refresh();  // as the shown page does
    return state.data(state.index(0, Net_state_model::col_address), Qt::BackgroundRole);
  };
  Graph_watch w = frm->graphs().watch({0x1A, 1});
  w.limits.warning = {std::nullopt, 18.0};
  w.limits.hold_s = 0;
  w.stability = Stability_config{1, 0.01, std::nullopt};
  frm->graphs().set_watch({0x1A, 1}, w);
  // Two dashed lines of the alarm level, one dotted of the warning's.
  ASSERT_EQ(frm->graphs().limit_lines().size(), 3u);
  EXPECT_EQ(frm->graphs().limit_lines()[2]->pen().style(), Qt::DotLine);

  std::size_t mark = log_mark();
  reply("19 20.1");
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"warning: 0000001A-R 19 > 18"}));
  EXPECT_EQ(alert(), QStringLiteral("Предупреждение: 0000001A-R 19"));
  reply("21 20.1");
  EXPECT_EQ(alert(), QStringLiteral("Тревога: 0000001A-R 21"));
  EXPECT_EQ(background(), QVariant(Net_state_model::alarm_color()));  // the row on "Состояние"
  reply("19 20.1");  // the alarm clears, the warning stays shown
  EXPECT_EQ(alert(), QStringLiteral("Предупреждение: 0000001A-R 19"));
  EXPECT_TRUE(frm->graphs().alarm_banner_box().isVisibleTo(&frm->graphs()));

  // A steady value for more than the window: "✓" in the list, the figures in its tooltip.
  reply("15 20.1");
  EXPECT_EQ(alert(), QString());
  EXPECT_FALSE(frm->graphs().alarm_banner_box().isVisibleTo(&frm->graphs()));
  EXPECT_EQ(background(), QVariant());
  for (int i = 0; i < 70; ++i) {
    clock.advance(1000);
    reply("15 20.1");
  }
  EXPECT_EQ(list().cell_text(Graph_list::col_stable, 1), QStringLiteral("✓"));
  EXPECT_TRUE(
      list().cell_tip(Graph_list::col_stable, 1).startsWith(QStringLiteral("стабильно\nn ")))
      << list().cell_tip(Graph_list::col_stable, 1).toStdString();
  const auto lines = log();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.rfind("stable: 0000001A-R sd ", 0) == 0; }),
      1);
  EXPECT_EQ(list().cell_text(Graph_list::col_stable, 2), QString());  // T is not judged
  state.refresh();
  EXPECT_EQ(state.data(state.index(0, Net_state_model::col_stable), Qt::DisplayRole).toString(),
            QStringLiteral("R ✓"));
}

// Shift with the left button drags out a time range on the chart: the panel takes it, and the
// chart does not move meanwhile; a plain drag still moves the time axis.
TEST_F(Limits_window, ShiftDragSelectsATimeRange) {
  start_with_limits();
  for (const char* r : {"10 20", "12 20", "14 20"}) {
    reply(r);
    clock.advance(1000);
  }
  QCustomPlot& plot = frm->graphs().plot();
  plot.replot();
  const QRect area = plot.axisRect()->rect();
  const QPoint from(area.left() + area.width() / 4, area.center().y());
  const QPoint to(area.left() + area.width() * 3 / 4, area.center().y());
  const QCPRange before = plot.xAxis->range();
  QTest::mousePress(&plot, Qt::LeftButton, Qt::ShiftModifier, from);
  QTest::mouseMove(&plot, to);
  QTest::mouseRelease(&plot, Qt::LeftButton, Qt::ShiftModifier, to);
  EXPECT_EQ(plot.xAxis->range(), before) << "the chart stays where it was";
  const auto range = frm->graphs().range_panel().range();
  ASSERT_TRUE(range.has_value());
  EXPECT_NEAR(range->first, plot.xAxis->pixelToCoord(from.x()), 1e-12);
  EXPECT_NEAR(range->second, plot.xAxis->pixelToCoord(to.x()), 1e-12);
  EXPECT_NE(frm->graphs().range_band(), nullptr);
  // A Shift-click is no range: the one selected stays.
  QTest::mouseClick(&plot, Qt::LeftButton, Qt::ShiftModifier, from);
  EXPECT_EQ(frm->graphs().range_panel().range(), range);
  EXPECT_TRUE(plot.interactions().testFlag(QCP::iRangeDrag)) << "dragging moves the axis again";

  // "Экспорт участка…": the range's points only, in the format the name chooses.
  const Data_ptr g = frm->graphs().store().find({0x1A, 1});
  frm->graphs().RangeActionExecute(std::pair{g->x(1), g->x(2)});
  const std::string part = (dir / "part.csv").string();
  prompts.files.push_back(QString::fromStdString(part));
  frm->graphs().range_panel().export_button().click();
  std::ifstream in(part);
  int r_rows = 0, t_rows = 0;
  for (std::string line; std::getline(in, line);) {
    r_rows += line.find("0000001A,") != std::string::npos && line.find(",R,") != std::string::npos;
    t_rows += line.find("0000001A,") != std::string::npos && line.find(",T,") != std::string::npos;
  }
  EXPECT_EQ(r_rows, 2);
  EXPECT_EQ(t_rows, 2);
  EXPECT_EQ(frm->graphs().store().find({0x1A, 1})->count(), 3) << "the shown graphs keep theirs";
}

TEST_F(Limits_window, RangeStatisticsOfAKnownRangeCopiedAndOfferedAsMeans) {
  start_with_limits();
  // R: 10, 12, 14 one second apart; T stays 20.
  for (const char* r : {"10 20", "12 20", "14 20"}) {
    reply(r);
    clock.advance(1000);
  }
  reply("30 20");  // after the range
  const Data_ptr g = frm->graphs().store().find({0x1A, 1});
  ASSERT_EQ(g->count(), 4);
  const QAction* action = frm->findChild<QAction*>(QStringLiteral("RangeAction"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("Статистика участка"));
  frm->graphs().RangeActionExecute(std::pair{g->x(0), g->x(2)});

  Range_panel& panel = frm->graphs().range_panel();
  EXPECT_TRUE(panel.isVisibleTo(&frm->graphs()));
  ASSERT_EQ(panel.table().rowCount(), 2);
  const auto cell = [&panel](int row, int col) { return panel.table().item(row, col)->text(); };
  EXPECT_EQ(cell(0, Range_panel::col_graph), QStringLiteral("0000001A-R"));
  EXPECT_EQ(cell(0, Range_panel::col_n), QStringLiteral("3"));
  EXPECT_EQ(cell(0, Range_panel::col_mean), QStringLiteral("12"));
  EXPECT_EQ(cell(0, Range_panel::col_sd), QStringLiteral("2"));
  EXPECT_EQ(cell(0, Range_panel::col_min), QStringLiteral("10"));
  EXPECT_EQ(cell(0, Range_panel::col_max), QStringLiteral("14"));
  EXPECT_NEAR(cell(0, Range_panel::col_slope).toDouble(), 7200.0, 1e-6);  // 2 a second
  EXPECT_EQ(cell(1, Range_panel::col_mean), QStringLiteral("20"));
  EXPECT_EQ(cell(1, Range_panel::col_sd), QStringLiteral("0"));
  ASSERT_NE(frm->graphs().range_band(), nullptr);
  EXPECT_EQ(frm->graphs().range_band()->topLeft->coords().x(), g->x(0));

  panel.copy_button().click();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(
      copied.startsWith(QStringLiteral("graph\tfrom\tto\tn\tmean\tsd\tmin\tmax\tslope/h\r\n"
                                       "0000001A-R\t")))
      << copied.toStdString();
  EXPECT_EQ(copied.count(QStringLiteral("\r\n")), 3);
  EXPECT_TRUE(copied.contains(QStringLiteral("\t3\t12\t2\t10\t14\t")));

  // What the calculator takes: the range's mean per graph.
  const auto means = panel.range_means();
  ASSERT_EQ(means.size(), 2u);
  EXPECT_EQ(means[0].id, (Series_id{0x1A, 1}));
  EXPECT_EQ(means[0].mean, 12.0);
  EXPECT_EQ(means[0].n, 3u);

  // Closed: no panel, no band, no means.
  panel.set_range(std::nullopt);
  EXPECT_FALSE(panel.isVisibleTo(&frm->graphs()));
  EXPECT_EQ(frm->graphs().range_band(), nullptr);
  EXPECT_TRUE(panel.range_means().empty());
}

TEST_F(Limits_window, ContextMenuSetsLimitsDrawnDashedAndKeptInTheSettings) {
  start_with_limits();
  const auto& lines = frm->graphs().limit_lines();
  ASSERT_EQ(lines.size(), 2u);
  const QColor colour = Qcp_chart::to_qcolor(frm->graphs().store().at(0)->color());
  for (QCPItemStraightLine* l : lines) {
    EXPECT_EQ(l->pen().style(), Qt::DashLine);
    EXPECT_EQ(l->pen().color(), colour);
  }
  EXPECT_EQ(lines[0]->point1->coords().y(), 10.0);
  EXPECT_EQ(lines[1]->point1->coords().y(), 20.0);

  // An unlinked graph gets no menu; a linked one does.
  list().GridMouseDown(Graph_list::col_value, 3, Qt::RightButton);
  EXPECT_FALSE(list().context_menu().isVisible());
  list().GridMouseDown(Graph_list::col_value, 2, Qt::RightButton);
  EXPECT_TRUE(list().context_menu().isVisible());
  EXPECT_EQ(list().limits_action().text(), QStringLiteral("Пределы…"));
  reply("15 31");
  EXPECT_EQ(alert(), QString());
  Graph_watch answer;
  answer.limits.alarm = Limit_pair{std::nullopt, 30.5};
  limit_prompts.answers.push_back(answer);
  list().limits_action().trigger();
  list().context_menu().hide();
  ASSERT_EQ(limit_prompts.offered.size(), 1u);
  EXPECT_EQ(limit_prompts.offered[0], Graph_watch{});
  EXPECT_EQ(frm->graphs().limits().get(Series_id{0x1A, 2}), (Limit_pair{std::nullopt, 30.5}));
  EXPECT_EQ(lines.size(), 3u);

  // T on a left axis of its own takes its limit with it.
  frm->graphs().chart_view().set_t_axis(true);
  frm->graphs().plot().replot();
  EXPECT_EQ(lines[2]->point1->valueAxis(), frm->graphs().plot().yAxis);
  EXPECT_EQ(lines[0]->point1->valueAxis(), frm->graphs().plot().yAxis2);
  frm->graphs().chart_view().set_t_axis(false);
  frm->graphs().plot().replot();
  EXPECT_EQ(lines[2]->point1->valueAxis(), frm->graphs().plot().yAxis2);

  // The value already outside the new limits starts the hold; a value after it alarms once.
  EXPECT_EQ(alert(), QString());
  clock.advance(10000);
  const std::size_t mark = log_mark();
  reply("15 32");
  reply("15 33");
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"alarm: 0000001A-T 32 > 30.5"}));
  EXPECT_EQ(alert(), QStringLiteral("Тревога: 0000001A-T 32"));

  // Cancelled: the limits stay.
  list().GridMouseDown(Graph_list::col_value, 1, Qt::RightButton);
  list().limits_action().trigger();
  EXPECT_EQ(frm->graphs().limits().get(Series_id{0x1A, 1}), (Limit_pair{10.0, 20.0}));

  close();
  const Ini_map ini = this->ini();
  ASSERT_TRUE(ini.count("Limits"));
  EXPECT_EQ(ini.at("Limits"),
            (std::map<std::string, std::string>{{"(00001a 1)", "10;20"}, {"(00001a 2)", ";30.5"}}));
  // lgc.txt keeps its own form.
  EXPECT_EQ(read_file("lgc.txt").find("30.5"), std::string::npos);
}

}  // namespace

// The columns fit their contents until the user drags a border: "Описание" widened so stays
// widened through the refreshes and is back at the next start.
TEST_F(State_window, ColumnsAreDraggedAndKept) {
  start_connected();
  QTableView& view = frm->state_page().view();
  const int column = Net_state_model::col_description;
  QHeaderView* header = view.horizontalHeader();
  const int border = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
  const int width = header->sectionSize(column);
  const int y = header->height() / 2;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
  QTest::mouseMove(header->viewport(), QPoint(border + 80, y));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 80, y));
  ASSERT_EQ(view.columnWidth(column), width + 80);
  clock.advance(State_page::refresh_ms * 2);
  EXPECT_EQ(view.columnWidth(column), width + 80);
  const std::vector<std::int32_t> kept = frm->state_page().column_widths();
  close();
  frm.reset();
  sim.reset();
  EXPECT_EQ(ini().at("Chart").at("StateColumns"),
            QString::fromStdU16String(widths_text(kept)).toStdString());

  start();
  EXPECT_EQ(frm->state_page().view().columnWidth(column), width + 80);
}
