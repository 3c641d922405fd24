/*
 * Fills a series held by a Data_store and checks the figures series_stats computes over all of it
 * or over a range of x.
 */
#include "core/stats/series_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/data/chart_line.h"
#include "core/data/data_series.h"

namespace {

struct Series_stats_test : ::testing::Test {
  In_memory_chart chart;
  // The store is built from chart, so chart has to be declared first.
  Data_store store{chart, {}};
  Data_series& g() { return *store.at(0); }
  void SetUp() override { store.add({0x1A, 1}); }
};

// Large values close together keep their spread (a naive sum of squares loses it all), NaN is
// left out, the range counts its ends.
TEST_F(Series_stats_test, WelfordOverTheRangeWithoutNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double ys[] = {1e9 + 0.001, 1e9 + 0.002, nan, 1e9 + 0.003, 5.0};
  for (int i = 0; i < 5; ++i) g().add_point(i, ys[i]);
  // Of x = 0 to 3 the NaN at 2 drops out, leaving n = 3; the 5.0 at x = 4 is outside. The
  // deviations are −0.001, 0 and 0.001, so sd = sqrt(2e-6 / 2) = 0.001.
  const Series_stats s = series_stats(g(), 0, 3);
  EXPECT_EQ(s.n, 3);
  EXPECT_EQ(s.first_x, 0);
  EXPECT_EQ(s.last_x, 3);
  EXPECT_EQ(s.min, 1e9 + 0.001);
  EXPECT_EQ(s.max, 1e9 + 0.003);
  EXPECT_NEAR(s.mean, 1e9 + 0.002, 1e-6);
  EXPECT_NEAR(s.sd, 0.001, 1e-6);
  EXPECT_FALSE(s.first_utc_ms.has_value());

  const Series_stats all = series_stats(g());
  EXPECT_EQ(all.n, 4);
  EXPECT_EQ(all.min, 5.0);
  EXPECT_EQ(all.last_x, 4);
}

TEST_F(Series_stats_test, EmptyOnePointAndTimes) {
  EXPECT_EQ(series_stats(g()).n, 0);
  store.add_values(0x1A, {2.5f, 0.0f}, 0.0, {1000, 0});
  store.add_values(0x1A, {3.5f, 0.0f}, 1.0, {2000, 0});
  const Series_stats one = series_stats(g(), 0, 0.5);
  EXPECT_EQ(one.n, 1);
  EXPECT_EQ(one.mean, 2.5);
  // One point gives 0, not a division by n − 1 = 0.
  EXPECT_EQ(one.sd, 0.0);
  const Series_stats two = series_stats(g());
  EXPECT_EQ(two.first_utc_ms, 1000);
  EXPECT_EQ(two.last_utc_ms, 2000);
  // 2.5 and 3.5 lie 0.5 from their mean, so the squares sum to 0.5 and are divided by 1.
  EXPECT_NEAR(two.sd, std::sqrt(0.5), 1e-15);
}

}  // namespace
