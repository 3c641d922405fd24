#include "gui/chart/qcp_chart.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <vector>

#include "support/line_batches.h"

namespace {

TEST(Qcp_chart, line_holds_points_colour_and_visibility_and_leaves_the_chart) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  {
    auto line = chart.create_line();
    auto* qline = dynamic_cast<Qcp_line*>(line.get());
    ASSERT_NE(qline, nullptr);
    EXPECT_EQ(plot.graphCount(), 1);
    EXPECT_EQ(qline->graph()->valueAxis(), plot.yAxis2);
    EXPECT_EQ(qline->graph()->keyAxis(), plot.xAxis);
    EXPECT_EQ(qline->graph()->pen().width(), 2);
    line->set_color(0x00FF00FFu);  // magenta in 0x00BBGGRR
    EXPECT_EQ(qline->graph()->pen().color(), QColor(255, 0, 255));
    EXPECT_EQ(line->color(), 0x00FF00FFu);
    line->set_color(0x0000FF00u);
    EXPECT_EQ(qline->graph()->pen().color(), QColor(0, 255, 0));
    line->add_point(1.0, 10.0);
    line->add_point(2.0, -5.0);
    line->add_point(3.0, 7.0);
    EXPECT_EQ(line->count(), 3);
    EXPECT_EQ(line->x(1), 2.0);
    EXPECT_EQ(line->y(1), -5.0);
    EXPECT_EQ(line->max_x(), 3.0);
    EXPECT_EQ(qline->min_y(), -5.0);
    EXPECT_EQ(qline->max_y(), 10.0);
    EXPECT_TRUE(chart.points_added());
    line->set_visible(false);
    EXPECT_FALSE(qline->graph()->visible());
    line->clear();
    EXPECT_EQ(line->count(), 0);
    line->add_point(5.0, 1.0);
    EXPECT_EQ(qline->min_y(), 1.0) << "extremes start again after clear";
  }
  EXPECT_EQ(plot.graphCount(), 0);
}

TEST(Qcp_chart, click_handler_gets_only_indexes_of_existing_points) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  auto line = chart.create_line();
  std::vector<int> clicked;
  line->set_click_handler([&](Chart_line&, int i) { clicked.push_back(i); });
  line->add_point(0.0, 1.0);
  auto& qline = dynamic_cast<Qcp_line&>(*line);
  for (int i : {-1, 0, 1, 1000}) qline.click(i);
  EXPECT_EQ(clicked, std::vector<int>{0});
}

// Both lines put an older point where the drawn line does and say where, so that what is kept
// beside a point (its wall-clock time) stays with it.
TEST(Qcp_chart, older_points_land_in_x_order_at_the_index_reported) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  In_memory_chart memory;
  std::unique_ptr<Chart_line> lines[] = {chart.create_line(), memory.create_line()};
  for (const auto& line : lines) {
    std::vector<int> at;
    for (double x : {1.0, 3.0, 3.0, 2.0, 0.5, 3.0, 2.0}) at.push_back(line->add_point(x, x * 10));
    EXPECT_EQ(at, (std::vector<int>{0, 1, 2, 1, 0, 5, 2}));
    std::vector<double> xs;
    for (int i = 0; i < line->count(); ++i) xs.push_back(line->x(i));
    EXPECT_EQ(xs, (std::vector<double>{0.5, 1.0, 2.0, 2.0, 3.0, 3.0, 3.0}));
  }
}

TEST(Qcp_chart, held_replots_wait_and_the_last_release_draws_once) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  int replots = 0;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { ++replots; });
  auto line = chart.create_line();
  QCoreApplication::processEvents();
  replots = 0;
  chart.hold_replots();
  chart.hold_replots();
  line->add_point(1.0, 2.0);
  line->add_point(2.0, 3.0);
  QCoreApplication::processEvents();
  chart.release_replots();
  QCoreApplication::processEvents();
  EXPECT_EQ(replots, 0) << "still held once";
  chart.release_replots();
  QCoreApplication::processEvents();
  EXPECT_EQ(replots, 1);
  chart.release_replots();  // an extra release is harmless
  line->add_point(3.0, 4.0);
  QCoreApplication::processEvents();
  EXPECT_EQ(replots, 2);
}

// On a page behind another one the chart draws nothing while points arrive, its axes still
// follow them, and showing the page draws it whole, as a replot does.
TEST(Qcp_chart, out_of_sight_nothing_is_drawn_until_it_is_shown) {
  QTabWidget pages;
  auto* plot = new Chart_plot;
  pages.addTab(plot, QStringLiteral("chart"));
  pages.addTab(new QLabel(QStringLiteral("log")), QStringLiteral("log"));
  pages.resize(700, 450);
  Qcp_chart chart(*plot);
  auto line = chart.create_line();
  int before = 0, after = 0;
  QObject::connect(plot, &QCustomPlot::beforeReplot, [&] { ++before; });
  QObject::connect(plot, &QCustomPlot::afterReplot, [&] { ++after; });
  // An axis that follows the newest point, as the whole record's does.
  QObject::connect(plot, &QCustomPlot::beforeReplot,
                   [&] { plot->xAxis->setRange(0, line->count() > 0 ? line->max_x() : 1); });
  pages.show();
  for (int i = 0; i < 50; ++i) line->add_point(i, i % 7);
  QCoreApplication::processEvents();
  pages.setCurrentIndex(1);
  QCoreApplication::processEvents();
  const int drawn = after, asked = before;
  for (int i = 50; i < 80; ++i) {
    line->add_point(i, i % 7);
    QCoreApplication::processEvents();
  }
  chart.request_replot();
  QCoreApplication::processEvents();
  EXPECT_EQ(after, drawn) << "drawn out of sight";
  EXPECT_GT(before, asked);
  EXPECT_EQ(plot->xAxis->range().upper, 79) << "the axis follows the points meanwhile";
  pages.setCurrentIndex(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(after, drawn + 1);
  const QImage shown = plot->grab().toImage();
  plot->replot();
  EXPECT_EQ(shown, plot->grab().toImage());
}

// A line read in bulk keeps room for what follows: the first points after it do not copy it.
TEST(Qcp_chart, points_after_a_bulk_read_do_not_regrow_the_line) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  auto line = chart.create_line();
  auto* qline = dynamic_cast<Qcp_line*>(line.get());
  ASSERT_NE(qline, nullptr);
  constexpr int n = 200000;
  line->reserve(n);
  for (int i = 0; i < n; ++i) line->append_unsorted(i, 1.0);
  line->finish_append(nullptr);
  const QCPGraphData* before = &*qline->graph()->data()->constBegin();
  for (int i = 0; i < 1000; ++i) line->add_point(n + i, 2.0);
  EXPECT_EQ(&*qline->graph()->data()->constBegin(), before);
  EXPECT_EQ(line->count(), n + 1000);
}

// A restore hands its points over in batches: they must land, with the extremes the value
// axis is scaled by, as the same points one by one.
TEST(Qcp_chart, points_in_batches_land_as_point_by_point) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  line_batches::expect_batches_as_points(chart, [](const Chart_line& a, const Chart_line& b) {
    const auto& qa = dynamic_cast<const Qcp_line&>(a);
    const auto& qb = dynamic_cast<const Qcp_line&>(b);
    EXPECT_EQ(qa.min_x(), qb.min_x());
    EXPECT_EQ(qa.min_y(), qb.min_y());
    EXPECT_EQ(qa.max_y(), qb.max_y());
  });
}

// lgc.txt holds graphs without points: their room is their size, not a long line's headroom
// (100,000 of them held 1.6 GiB).
TEST(Qcp_chart, short_bulk_read_keeps_no_more_room_than_its_points) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  for (const int n : {0, 1, 10, 700}) {
    auto line = chart.create_line();
    auto* qline = dynamic_cast<Qcp_line*>(line.get());
    ASSERT_NE(qline, nullptr);
    line->reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) line->append_unsorted(i, 1.0);
    line->finish_append(nullptr);
    EXPECT_LE(qline->graph()->points().capacity_points(), 2 * static_cast<std::size_t>(n + 1)) << n;
    EXPECT_EQ(line->count(), n);
  }
}

// A shown line without points is left out of the plot's drawing (thousands of them made every
// replot slow), and the picture, legend entry included, is the same as when it is drawn.
TEST(Qcp_chart, empty_line_is_not_drawn_yet_pictured_the_same) {
  Chart_plot plot;
  Qcp_chart chart(plot);
  plot.xAxis->setRange(0, 4);
  plot.yAxis2->setRange(0, 4);
  plot.yAxis2->setVisible(true);
  auto full = chart.create_line();
  auto empty = chart.create_line();
  full->set_color(0x0000FFu);
  empty->set_color(0xFF0000u);
  for (int i = 0; i < 4; ++i) full->add_point(i, i);
  auto& graph = *dynamic_cast<Qcp_line&>(*empty).graph();
  for (auto* line : {full.get(), empty.get()})
    dynamic_cast<Qcp_line&>(*line).graph()->addToLegend();
  plot.legend->setVisible(true);
  EXPECT_TRUE(empty->visible());
  EXPECT_FALSE(graph.realVisibility());
  const QImage hidden = plot.toPixmap(300, 200).toImage();
  graph.setVisible(true);
  EXPECT_EQ(plot.toPixmap(300, 200).toImage(), hidden);

  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown, drawn;
  };
  const std::vector<Step> steps = {
      {"hidden by the user", [&] { empty->set_visible(false); }, false, false},
      {"a point while hidden", [&] { empty->add_point(1, 2); }, false, false},
      {"shown with a point", [&] { empty->set_visible(true); }, true, true},
      {"cleared", [&] { empty->clear(); }, true, false},
      {"a point read in bulk", [&] { empty->append_unsorted(2, 1); }, true, true},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(empty->visible(), s.shown) << s.what;
    EXPECT_EQ(graph.realVisibility(), s.drawn) << s.what;
  }
}

// The entries of a Qt list, to compare (Qt 6.4 compares two empty lists through a null pointer).
template <class T>
std::vector<const void*> entries(const QList<T*>& list) {
  std::vector<const void*> out;
  for (const T* entry : list) out.push_back(entry);
  return out;
}

// Lines leave the plot in any order, with a graph of someone else's among them or not; the
// others stay in the order they were made, in the plot's lists and on the lines layer.
TEST(Chart_plot, lines_leave_in_any_order_and_the_others_keep_theirs) {
  struct Case {
    const char* name;
    std::vector<int> order;  // the lines, by their index in creation order, as they leave
    bool foreign;            // a graph added by addGraph after the third line
  };
  const std::vector<Case> cases = {
      {"first to last", {0, 1, 2, 3, 4, 5}, false},
      {"last to first", {5, 4, 3, 2, 1, 0}, false},
      {"mixed", {2, 4, 0, 5, 1, 3}, false},
      {"mixed among a foreign graph", {2, 4, 0, 5, 1, 3}, true},
  };
  for (const Case& c : cases) {
    Chart_plot plot;
    Qcp_chart chart(plot);
    std::vector<std::unique_ptr<Chart_line>> lines;
    QCPGraph* foreign = nullptr;
    for (int i = 0; i < 6; ++i) {
      lines.push_back(chart.create_line());
      if (i == 2 && c.foreign) foreign = plot.addGraph(plot.xAxis, plot.yAxis2);
    }
    const auto graph_of = [&lines](std::size_t i) -> QCPGraph* {
      return lines[i] ? dynamic_cast<Qcp_line&>(*lines[i]).graph() : nullptr;
    };
    for (const int gone : c.order) {
      lines[static_cast<std::size_t>(gone)].reset();
      std::vector<const void*> want, on_layer;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (QCPGraph* g = graph_of(i)) {
          want.push_back(g);
          on_layer.push_back(g);
        }
        if (i == 2 && foreign) want.push_back(foreign);
      }
      std::vector<const void*> got;
      for (int i = 0; i < plot.graphCount(); ++i) got.push_back(plot.graph(i));
      EXPECT_EQ(got, want) << c.name << ", line " << gone << " gone";
      EXPECT_EQ(static_cast<std::size_t>(plot.plottableCount()), want.size()) << c.name;
      EXPECT_EQ(entries(plot.lines_layer()->children()), on_layer) << c.name;
    }
  }
}

// Limit lines are drawn on the limits layer and leave together, someone else's item staying.
TEST(Chart_plot, limit_lines_leave_together_and_other_items_stay) {
  Chart_plot plot;
  std::vector<QCPItemStraightLine*> made;
  for (int i = 0; i < 5; ++i) made.push_back(plot.add_limit_line());
  auto* text = new QCPItemText(&plot);
  EXPECT_EQ(plot.itemCount(), 6);
  for (QCPItemStraightLine* l : made) EXPECT_EQ(l->layer(), plot.limits_layer());
  plot.remove_items({made[1], made[3]});
  EXPECT_EQ(plot.itemCount(), 4);
  EXPECT_EQ(entries(plot.limits_layer()->children()),
            (std::vector<const void*>{made[0], made[2], made[4]}));
  plot.remove_items({made[0], made[2], made[4]});
  ASSERT_EQ(plot.itemCount(), 1);
  EXPECT_EQ(plot.item(0), text);
  EXPECT_TRUE(plot.limits_layer()->children().isEmpty());
  plot.add_limit_line();  // left to the plot's destruction
}

TEST(Qcp_chart, colour_conversion_round_trips) {
  for (std::uint32_t c : {0xFF0000u, 0x0000FFu, 0x00FF00u, 0x000000u, 0xFF00FFu, 0x123456u}) {
    EXPECT_EQ(Qcp_chart::to_bgr(Qcp_chart::to_qcolor(c)), c);
  }
  EXPECT_EQ(Qcp_chart::to_qcolor(0xFF0000u), QColor(0, 0, 255)) << "0xFF0000 is blue";
}

}  // namespace
