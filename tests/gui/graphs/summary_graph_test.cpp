// Lines with many points per pixel column are drawn from their min/max summary: the points
// drawn and the picture must be those of the adaptive sampling over every point.

#include "gui/chart/summary_graph.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/chart/qcp_chart.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Case {
  std::string name;
  int points;
  std::function<double(int)> key;  // in time order
  std::function<double(int)> value;
  double view_from, view_to;  // fractions of the key span; outside 0..1 leaves room
};

double noise(int i) { return static_cast<double>((i * 7919LL + 104729) % 1000) / 1000.0; }

const Case cases[] = {
    {"random_walk", 300000, [](int i) { return i * 1e-5; },
     [](int i) { return std::sin(i / 5000.0) * 50 + noise(i) * 3; }, -0.02, 1.02},
    {"zoomed_into_the_middle", 300000, [](int i) { return i * 1e-5; },
     [](int i) { return std::sin(i / 700.0) * 5 + noise(i); }, 0.3137, 0.6421},
    {"gaps_of_several_columns", 200000,
     [](int i) { return i * 1e-5 + (i / 20000) * 0.4 + (i % 5000 == 0 ? 0.01 : 0.0) * (i / 5000); },
     [](int i) { return noise(i) * 10 - 5; }, 0.0, 1.0},
    {"nan_values_and_a_nan_first_in_columns", 200000, [](int i) { return i * 1e-5; },
     [](int i) { return i % 997 == 0 || (i / 300) % 50 == 7 ? nan : noise(i) * 20; }, 0.0, 1.0},
    {"equal_times_and_steps", 100000, [](int i) { return (i / 7) * 3e-4; },
     [](int i) { return (i / 3000) % 2 ? 100.0 : -100.0 + noise(i); }, 0.0, 1.0},
    {"uneven_density", 150000,
     [](int i) { return i < 100000 ? i * 1e-6 : 0.1 + (i - 100000) * 4e-5; },
     [](int i) { return std::cos(i / 900.0) * 30; }, 0.0, 1.0},
    {"few_points_as_today", 900, [](int i) { return i * 1e-3; }, [](int i) { return noise(i); },
     0.0, 1.0},
    {"sparse_swings", 100, [](int i) { return i * 1e-3; },
     [](int i) { return (i % 2 ? 25.0 : -25.0) + noise(i) * 10; }, 0.0, 1.0},
};

class Summary_picture : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    plot_.resize(800, 500);
    plot_.yAxis2->setVisible(true);
    const Case& c = GetParam();
    line_ = chart_.create_line();
    for (int i = 0; i < c.points; ++i) line_->add_point(c.key(i), c.value(i));
    const double lo = c.key(0), hi = c.key(c.points - 1);
    plot_.xAxis->setRange(lo + (hi - lo) * c.view_from, lo + (hi - lo) * c.view_to);
    plot_.yAxis2->setRange(-120, 120);
    plot_.replot();
  }
  Summary_graph& graph() { return *dynamic_cast<Qcp_line&>(*line_).graph(); }
  QImage picture(bool summary) {
    graph().set_use_summary(summary);
    return plot_.toPixmap(800, 500).toImage();
  }

  Chart_plot plot_;
  Qcp_chart chart_{plot_};
  std::unique_ptr<Chart_line> line_;
};

void expect_same_points(const QVector<QCPGraphData>& got, const QVector<QCPGraphData>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (qsizetype i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].key, want[i].key) << "point " << i;
    if (std::isnan(want[i].value)) {
      ASSERT_TRUE(std::isnan(got[i].value)) << "point " << i;
    } else {
      ASSERT_EQ(got[i].value, want[i].value) << "point " << i;
    }
  }
}

TEST_P(Summary_picture, DrawsThePointsAndThePictureOfEveryPoint) {
  graph().set_use_summary(false);
  const QVector<QCPGraphData> every = graph().drawn_points();
  graph().set_use_summary(true);
  expect_same_points(graph().drawn_points(), every);
  EXPECT_EQ(graph().last_from_summary(), GetParam().points > 1000);
  EXPECT_EQ(picture(true), picture(false));
}

// The summary kept up as points arrive one by one matches the one built from the whole line.
TEST_P(Summary_picture, StaysExactWhilePointsArrive) {
  const Case& c = GetParam();
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 1777; ++i) {
      const int j = c.points + k * 1777 + i;
      line_->add_point(c.key(c.points - 1) + (j - c.points + 1) * 1e-5, c.value(j));
    }
    graph().set_use_summary(false);
    const QVector<QCPGraphData> every = graph().drawn_points();
    graph().set_use_summary(true);
    expect_same_points(graph().drawn_points(), every);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, Summary_picture, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

// Points appended to the lines redraw only the strip they change: the picture on the screen
// must be that of a full replot. Two lines crossing each other, the time axis leaving room for
// the new points.
class Strip_picture : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    plot_.resize(800, 500);
    plot_.show();  // laid out at its size
    plot_.yAxis2->setVisible(true);
    const Case& c = GetParam();
    for (auto& line : lines_) line = chart_.create_line();
    lines_[1]->set_color(0x2040E0);
    for (int i = 0; i < c.points; ++i) append(c.key(i), i);
    // Room for the new points: a few to a pixel column after a long line (several columns
    // gain points, one at a time), a few pixels apart after a short one (lines and joins
    // that no other stroke covers).
    const double step_px = c.points > 1000 ? 0.3 : 4.5;
    const double lo = c.key(0) + (lines_[0]->max_x() - c.key(0)) * c.view_from;
    const double hi = lines_[0]->max_x();
    const double room_px = step_px * (appended + 4);
    plot_.xAxis->setRange(lo, hi);
    plot_.yAxis2->setRange(-120, 120);
    plot_.replot();
    const double key_per_px = (hi - lo) / (plot_.axisRect()->width() - room_px);
    step_ = step_px * key_per_px;
    plot_.xAxis->setRange(lo, hi + room_px * key_per_px);
    plot_.replot();
  }
  static constexpr int batches[] = {1, 1, 7, 30, 2};
  static constexpr int rounds = 3;
  static constexpr int appended = rounds * (1 + 1 + 7 + 30 + 2);
  void append(double key, int i) {
    const double v = GetParam().value(i);
    lines_[0]->add_point(key, v);
    lines_[1]->add_point(key, std::isnan(v) ? v : 40 - v * 0.8);
  }
  // `count` more points after the newest.
  void append_more(int count) {
    for (int k = 0; k < count; ++k, ++next_) append(lines_[0]->max_x() + step_, next_);
  }
  QImage screen() { return plot_.grab().toImage(); }
  void expect_full_replot_picture(const std::string& what) {
    const QImage drawn = screen();
    plot_.replot();
    EXPECT_EQ(drawn, screen()) << what;
  }

  Chart_plot plot_;
  Qcp_chart chart_{plot_};
  std::unique_ptr<Chart_line> lines_[2];
  double step_ = 0;
  int next_ = GetParam().points;
};

TEST_P(Strip_picture, AppendedPointsDrawnAloneGiveTheFullPicture) {
  const int before = plot_.strip_replots() + plot_.still_replots();
  for (int round = 0; round < rounds; ++round) {
    for (const int batch : batches) {
      append_more(batch);
      plot_.replot_appended();
    }
    expect_full_replot_picture("round " + std::to_string(round));
  }
  // Lines drawn from the summary stay so; a short line may change to QCPGraph's sampling,
  // which redraws everything.
  EXPECT_GE(plot_.strip_replots() + plot_.still_replots() - before,
            GetParam().points > 1000 ? 15 : 1);
  EXPECT_LT(plot_.last_strip().width(), 100) << "a strip, not the whole width";
}

// Anything else that changed since the last replot makes it a full one.
TEST_P(Strip_picture, OtherChangesReplotEverything) {
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"value range", [this] { plot_.yAxis2->setRange(-100, 130); }},
      {"time range", [this] { plot_.xAxis->moveRange(step_ * 3); }},
      {"pen", [this] { lines_[0]->set_color(0x00A000); }},
      {"older point", [this] { lines_[0]->add_point(GetParam().key(GetParam().points / 2), 0); }},
      {"points cleared", [this] { lines_[1]->clear(); }},
      {"hidden line", [this] { lines_[0]->set_visible(false); }},
      // The same ranges, other labels.
      {"ticks hidden", [this] { plot_.xAxis->setTicks(false); }},
      {"tick count", [this] { plot_.yAxis2->ticker()->setTickCount(3); }},
      {"number precision", [this] { plot_.yAxis2->setNumberPrecision(1); }},
      {"tick origin", [this] { plot_.xAxis->ticker()->setTickOrigin(step_ * 0.5); }},
  };
  for (const auto& [what, change] : changes) {
    append_more(5);
    change();
    const int strips = plot_.strip_replots();
    plot_.replot_appended();
    EXPECT_EQ(plot_.strip_replots(), strips) << what;
    expect_full_replot_picture(what);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, Strip_picture, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

// A point that falls into the last pixel column of a line drawn from the summary, within the
// column's smallest and largest value, changes no pixel: nothing is drawn. A new extreme or a
// break gap there is drawn. Either way the screen is that of a full replot.
TEST(Strip_picture_last_column, PointsInsideTheColumnDrawNothing) {
  struct Append {
    const char* what;
    double after;  // keys after the newest point
    double value;
    bool still;
  };
  const Append appends[] = {
      {"inside", 1e-6, 0.5, true},
      {"inside again", 2e-6, 0.25, true},
      {"nan", 3e-6, nan, true},
      {"new largest", 4e-6, 3.0, false},
      {"new smallest", 5e-6, -2.0, false},
      {"within the new extremes", 6e-6, 2.5, true},
      {"a break gap", 2e-4, 0.5, false},
  };
  Chart_plot plot;
  plot.resize(800, 500);
  plot.show();
  plot.yAxis2->setVisible(true);
  Qcp_chart chart(plot);
  chart.set_break_gap(1e-4);
  auto line = chart.create_line();
  for (int i = 0; i < 100000; ++i) line->add_point(i * 1e-5, noise(i));
  plot.xAxis->setRange(0, 1.1);
  plot.yAxis2->setRange(-5, 5);
  plot.replot();
  for (const Append& a : appends) {
    line->add_point(line->max_x() + a.after, a.value);
    const int strips = plot.strip_replots(), still = plot.still_replots();
    plot.replot_appended();
    EXPECT_EQ(plot.still_replots() - still, a.still ? 1 : 0) << a.what;
    EXPECT_EQ(plot.strip_replots() - strips, a.still ? 0 : 1) << a.what;
    const QImage drawn = plot.grab().toImage();
    plot.replot();
    EXPECT_EQ(drawn, plot.grab().toImage()) << a.what;
  }
}

// A reply changes the lines of one thermometer only: the plot redraws the part of the strip
// those lines can reach, before and after, and paints only that part. The screen, kept from
// paint to paint as a window keeps it, must show what a full replot shows. Four R lines (pen
// width 2, right axis) and four T lines (width 1, left axis), one thermometer's pair growing at
// a time.
struct Pair_case {
  std::string name;
  // Line 0-3 the R lines, 4-7 the T lines; point i (from `history` on, the new ones).
  std::function<double(int line, int i)> value;
  double break_gap_px;  // neighbours further apart break the line; 0: never
  bool apart;           // the lines lie apart: the parts drawn are a small share of the strip
};

constexpr int history = 60000;
constexpr int replies = 48;

double apart_value(int line, int i) {
  const double trend = i >= history ? 0.02 * (i - history) : 0.0;
  return (line < 4 ? 105.0 + 8 * line : 35.0 - 8 * (line - 4)) + 0.5 * noise(i + 13 * line) + trend;
}

const Pair_case pair_cases[] = {
    {"lines_apart", apart_value, 0, true},
    // A zigzag through every other line's band: its strokes there are drawn again too.
    {"a_line_across_the_others",
     [](int line, int i) {
       return line == 6 ? 20.0 + 19.0 * std::sin(i / 40.0) : apart_value(line, i);
     },
     0, false},
    // Replies far from the record so far: the last column spans both.
    {"new_values_far_from_the_old",
     [](int line, int i) {
       if (i < history) return apart_value(line, i);
       return (line < 4 ? 135.0 - 8 * line : 5.0 + 8 * (line - 4)) + 0.1 * noise(i);
     },
     0, false},
    {"beyond_the_value_range",
     [](int line, int i) {
       if (i < history || line % 4 != 0) return apart_value(line, i);
       return line < 4 ? 150.0 + noise(i) : -10.0 - noise(i);
     },
     0, false},
    {"nan_replies",
     [](int line, int i) { return i >= history && i % 3 == 0 ? nan : apart_value(line, i); }, 0,
     false},
    // Outages between replies: breaks and points alone, drawn as dots.
    {"breaks_and_points_alone", apart_value, 5, false},
};

class Pair_strips : public ::testing::TestWithParam<Pair_case> {
 protected:
  void SetUp() override {
    plot_.resize(800, 500);
    plot_.show();
    plot_.yAxis2->setVisible(true);
    const Pair_case& c = GetParam();
    for (int k = 0; k < 8; ++k) {
      lines_[k] = chart_.create_line();
      auto& line = dynamic_cast<Qcp_line&>(*lines_[k]);
      line.set_color(0x101010u * static_cast<std::uint32_t>(k + 1) + (k < 4 ? 0xC00000u : 0xC0u));
      if (k >= 4) {
        line.set_value_axis(plot_.yAxis);
        QPen pen = line.graph()->pen();
        pen.setWidth(1);
        line.graph()->setPen(pen);
      }
      for (int i = 0; i < history; ++i) lines_[k]->add_point(i * 1e-5, c.value(k, i));
    }
    plot_.yAxis2->setRange(100, 140);
    plot_.yAxis->setRange(0, 40);
    plot_.xAxis->setRange(0, history * 1e-5);
    plot_.replot();
    // A few replies to a pixel column, and room for them and their outages.
    key_per_px_ = history * 1e-5 / plot_.axisRect()->width();
    plot_.xAxis->setRange(0, history * 1e-5 + 150 * key_per_px_);
    chart_.set_break_gap(c.break_gap_px * key_per_px_);
    plot_.replot();
  }
  QImage screen() { return plot_.grab().toImage(); }

  Chart_plot plot_;
  Qcp_chart chart_{plot_};
  std::unique_ptr<Chart_line> lines_[8];
  double key_per_px_ = 0;
};

TEST_P(Pair_strips, OnlyTheRepliedLinesPartIsDrawnAndPainted) {
  const Pair_case& c = GetParam();
  QImage shown = screen();
  double key = history * 1e-5;
  double drawn_px = 0, strip_px = 0;
  int strips = 0, most_parts = 0;
  for (int r = 0; r < replies; ++r) {
    const int th = r % 4;
    // An outage before every fifth reply; two in a row leave a point alone.
    key += (c.break_gap_px > 0 && (r % 5 == 0 || r % 5 == 1) ? 8 : 0.3) * key_per_px_;
    const int i = history + r;
    lines_[th]->add_point(key, c.value(th, i));
    lines_[th + 4]->add_point(key, c.value(th + 4, i));
    const int before = plot_.strip_replots();
    plot_.replot_appended();
    if (plot_.strip_replots() != before) {
      ++strips;
      const QRegion region = plot_.last_region();
      most_parts = std::max(most_parts, region.rectCount());
      for (const QRect& part : region) drawn_px += part.width() * part.height();
      strip_px += plot_.last_strip().width() * plot_.viewport().height();
      // The paint the window gets (rendered from the region's corner on).
      plot_.render(&shown, region.boundingRect().topLeft(), region);
    }
    if (r % 4 == 3) {
      plot_.replot();
      const QImage full = screen();
      EXPECT_EQ(shown, full) << "reply " << r;
      shown = full;
    }
  }
  EXPECT_GE(strips, replies / 2) << "replies drawn as strips";
  if (c.apart) {
    EXPECT_LT(drawn_px, 0.25 * strip_px) << "the strips' full height drawn";
    EXPECT_GE(most_parts, 2) << "an R line and its T line apart, drawn as two parts";
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, Pair_strips, ::testing::ValuesIn(pair_cases),
                         [](const auto& info) { return info.param.name; });

// New values ask for an update, anything else for a replot.
TEST(Chart_plot, NewPointsUpdateAStripOtherChangesReplot) {
  Chart_plot plot;
  plot.resize(600, 400);
  Qcp_chart chart(plot);
  auto line = chart.create_line();
  plot.xAxis->setRange(0, 2000);
  for (int i = 0; i < 1000; ++i) line->add_point(i, noise(i));
  QCoreApplication::processEvents();
  const int strips = plot.strip_replots();
  line->add_point(1000, 0.5);
  QCoreApplication::processEvents();
  EXPECT_EQ(plot.strip_replots(), strips + 1);
  line->add_point(1001, 0.5);
  line->set_color(0x0000FF);
  QCoreApplication::processEvents();
  EXPECT_EQ(plot.strip_replots(), strips + 1);
}

// Points appended in any order and sorted once draw as if they had come in order.
TEST(Summary_graph, PointsSortedOnceDrawLikePointsAddedInOrder) {
  Chart_plot plot;
  plot.resize(600, 400);
  Qcp_chart chart(plot);
  auto sorted = chart.create_line();
  auto bulk = chart.create_line();
  constexpr int n = 60000;
  for (int i = 0; i < n; ++i) sorted->add_point(i * 1e-5, noise(i));
  bulk->reserve(n);
  for (int i = 0; i < n; ++i) {
    const int j = (i % 5000) * 12 + i / 5000;  // times restarting every 5000 points
    bulk->append_unsorted(j * 1e-5, noise(j));
  }
  bulk->finish_append(nullptr);
  ASSERT_EQ(bulk->count(), n);
  for (int i = 0; i < n; i += 71) {
    ASSERT_EQ(bulk->x(i), sorted->x(i));
    ASSERT_EQ(bulk->y(i), sorted->y(i));
  }
  plot.xAxis->setRange(0, n * 1e-5);
  plot.replot();
  expect_same_points(dynamic_cast<Qcp_line&>(*bulk).graph()->drawn_points(),
                     dynamic_cast<Qcp_line&>(*sorted).graph()->drawn_points());
}

// A line breaks (in the drawing only) where two neighbouring points of the data are further
// apart than the chart's break gap, whether it is drawn point by point or from the summary.
struct Break_case {
  std::string name;
  int points;
  std::function<double(int)> key;
  double gap;
  int breaks;  // NaN points among the drawn ones
};

const Break_case break_cases[] = {
    {"one_outage", 5, [](int i) { return i < 3 ? i : i + 7.0; }, 3.0, 1},
    {"no_gap_set", 5, [](int i) { return i < 3 ? i : i + 7.0; }, 0.0, 0},
    {"exactly_the_gap_is_joined", 5, [](int i) { return i * 3.0; }, 3.0, 0},
    // Points sparser than the polling (a file recorded more slowly): only its own outages.
    {"sparse_file", 40, [](int i) { return i * 10.0 + (i >= 20 ? 100.0 : 0.0); }, 3.0, 1},
    // Many points per pixel column: drawn points a column apart are not a gap.
    {"dense_line_without_outage", 200000, [](int i) { return i * 1e-5; }, 3e-5, 0},
    {"dense_line_with_two_outages", 200000,
     [](int i) { return i * 1e-5 + (i >= 70000 ? 0.2 : 0.0) + (i >= 150000 ? 0.3 : 0.0); }, 3e-5,
     2},
};

class Line_breaks : public ::testing::TestWithParam<Break_case> {};

TEST_P(Line_breaks, OnlyWhereTheDataHasAGap) {
  const Break_case& c = GetParam();
  Chart_plot plot;
  plot.resize(800, 500);
  Qcp_chart chart(plot);
  chart.set_break_gap(c.gap);
  auto line = chart.create_line();
  for (int i = 0; i < c.points; ++i) line->add_point(c.key(i), noise(i));
  plot.xAxis->setRange(c.key(0) - 1e-3, c.key(c.points - 1) + 1e-3);
  plot.yAxis2->setRange(-1, 2);
  plot.replot();
  int breaks = 0;
  for (const QCPGraphData& p : dynamic_cast<Qcp_line&>(*line).graph()->drawn_points())
    if (std::isnan(p.value)) ++breaks;
  EXPECT_EQ(breaks, c.breaks);
  // The points themselves are as they came.
  ASSERT_EQ(line->count(), c.points);
  for (int i = 0; i < c.points; i += 997) EXPECT_EQ(line->y(i), noise(i));
}

INSTANTIATE_TEST_SUITE_P(Cases, Line_breaks, ::testing::ValuesIn(break_cases),
                         [](const auto& info) { return info.param.name; });

TEST(Line_breaks, NothingIsDrawnAcrossTheGapAndAGapSetLaterBreaksTheLineDrawn) {
  Chart_plot plot;
  plot.resize(400, 300);
  plot.yAxis2->setVisible(true);
  Qcp_chart chart(plot);
  auto line = chart.create_line();
  for (double k : {0.0, 1.0, 2.0, 10.0, 11.0, 12.0}) line->add_point(k, 0.0);
  plot.xAxis->setRange(0, 12);
  plot.yAxis2->setRange(-1, 1);
  const auto drawn_at = [&plot](double key) {
    plot.replot();
    const QImage image = plot.toPixmap(400, 300).toImage();
    const int x = static_cast<int>(plot.xAxis->coordToPixel(key));
    const int y = static_cast<int>(plot.yAxis2->coordToPixel(0.0));
    return image.pixelColor(x, y) != QColor(Qt::white);
  };
  EXPECT_TRUE(drawn_at(6.0)) << "joined while no gap is set";
  chart.set_break_gap(3.0);
  EXPECT_FALSE(drawn_at(6.0));
  EXPECT_TRUE(drawn_at(1.5));
  EXPECT_TRUE(drawn_at(11.5));
}

// A thermometer that answered once between two outages (or once since the last one) has a
// point with a break on both sides: it is drawn as a dot, not left out, on a line of a few
// points and on one drawn from the summary.
TEST(Line_breaks, APointAloneBetweenBreaksIsDrawn) {
  for (const int before : {3, 100000}) {
    SCOPED_TRACE(before);
    Chart_plot plot;
    plot.resize(400, 300);
    plot.yAxis2->setVisible(true);
    Qcp_chart chart(plot);
    chart.set_break_gap(3.0);
    auto line = chart.create_line();
    for (int i = 0; i < before; ++i) line->add_point(2.0 * i / before, 0.0);
    for (double k : {10.0, 20.0, 21.0, 22.0, 30.0}) line->add_point(k, 0.0);
    plot.xAxis->setRange(0, 32);
    plot.yAxis2->setRange(-1, 1);
    plot.replot();
    const QImage image = plot.toPixmap(400, 300).toImage();
    const auto drawn_at = [&](double key) {
      const int x = static_cast<int>(std::lround(plot.xAxis->coordToPixel(key)));
      const int y = static_cast<int>(std::lround(plot.yAxis2->coordToPixel(0.0)));
      return image.pixelColor(x, y) != QColor(Qt::white);
    };
    EXPECT_TRUE(drawn_at(10.0)) << "alone between two outages";
    EXPECT_TRUE(drawn_at(30.0)) << "alone after the last outage";
    EXPECT_FALSE(drawn_at(15.0));
    EXPECT_TRUE(drawn_at(21.0));
  }
}

}  // namespace
