// The statistics of a time range of a line, and their text for the clipboard.

#include "core/stats/range_stats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/data/chart_line.h"

namespace {

TEST(Range_stats, KnownRangeGivesKnownFigures) {
  In_memory_chart chart;
  auto line = chart.create_line();
  // One point a minute for two hours: 10 + 0.5 per hour, plus ±0.1 alternating.
  for (int i = 0; i <= 120; ++i)
    line->add_point(i / 1440.0, 10 + 0.5 * i / 60.0 + (i % 2 ? 0.1 : -0.1));
  // From minute 30 to minute 90, bounds inclusive: 61 points.
  const Range_stats s = range_stats(*line, 30 / 1440.0, 90 / 1440.0);
  EXPECT_EQ(s.n, 61u);
  EXPECT_DOUBLE_EQ(s.from, 30 / 1440.0);
  EXPECT_DOUBLE_EQ(s.to, 90 / 1440.0);
  // 31 even minutes at −0.1, 30 odd at +0.1 around the ramp's mean 10.5.
  EXPECT_NEAR(s.mean, 10.5 + (30 * 0.1 - 31 * 0.1) / 61, 1e-12);
  EXPECT_NEAR(s.min, 10.25 - 0.1, 1e-12);
  EXPECT_NEAR(s.max, 10 + 89 / 120.0 + 0.1, 1e-12);  // minute 89, odd
  EXPECT_NEAR(s.slope_per_h, 0.5, 1e-3);
  // Two-pass reference for the sd.
  double m = 0, ss = 0;
  for (int i = 30; i <= 90; ++i) m += line->y(i);
  m /= 61;
  for (int i = 30; i <= 90; ++i) ss += (line->y(i) - m) * (line->y(i) - m);
  EXPECT_NEAR(s.sd, std::sqrt(ss / 60), 1e-12);

  // Nothing in range, a reversed range, a single point.
  EXPECT_EQ(range_stats(*line, 1.0, 2.0).n, 0u);
  EXPECT_EQ(range_stats(*line, 90 / 1440.0, 30 / 1440.0).n, 0u);
  const Range_stats one = range_stats(*line, 0, 0);
  EXPECT_EQ(one.n, 1u);
  EXPECT_EQ(one.sd, 0);
  EXPECT_EQ(one.slope_per_h, 0);
}

TEST(Range_stats, ClipboardTextIsTabSeparated) {
  Range_stats s;
  s.n = 3;
  s.from = 1.0 / 24 + 2.0 / 1440 + 3.0 / 86400;  // 1:02:03
  s.to = 26.0 / 24;                              // 26:00:00
  s.mean = 100.5;
  s.sd = 0.25;
  s.min = 100;
  s.max = 101;
  s.slope_per_h = -0.125;
  EXPECT_EQ(Ksv::range_stats_text({{"0000001A-R", s}}),
            "graph\tfrom\tto\tn\tmean\tsd\tmin\tmax\tslope/h\r\n"
            "0000001A-R\t1:02:03\t26:00:00\t3\t100.5\t0.25\t100\t101\t-0.125\r\n");
}

}  // namespace
