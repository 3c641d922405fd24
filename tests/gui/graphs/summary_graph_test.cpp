// Lines with many points per pixel column are drawn from their min/max summary: the points
// drawn and the picture must be those of the adaptive sampling over every point.

#include "gui/chart/summary_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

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

  QCustomPlot plot_;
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

// Points appended in any order and sorted once draw as if they had come in order.
TEST(Summary_graph, PointsSortedOnceDrawLikePointsAddedInOrder) {
  QCustomPlot plot;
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

}  // namespace
