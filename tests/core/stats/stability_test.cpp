// The stability window against a two-pass reference, its verdict, and its log line.

#include "core/stats/stability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Reference {
  std::size_t n = 0;
  double mean = 0, sd = 0, p2p = 0, slope_per_h = 0;
};

// Two passes over the points with t ≥ newest − window.
Reference two_pass(const std::vector<double>& t, const std::vector<double>& y, double window) {
  std::size_t first = 0;
  while (t[first] < t.back() - window) ++first;
  Reference r;
  r.n = t.size() - first;
  double mt = 0, my = 0;
  double lo = y[first], hi = y[first];
  for (std::size_t i = first; i < t.size(); ++i) {
    mt += t[i];
    my += y[i];
    lo = std::min(lo, y[i]);
    hi = std::max(hi, y[i]);
  }
  mt /= static_cast<double>(r.n);
  my /= static_cast<double>(r.n);
  double stt = 0, syy = 0, sty = 0;
  for (std::size_t i = first; i < t.size(); ++i) {
    stt += (t[i] - mt) * (t[i] - mt);
    syy += (y[i] - my) * (y[i] - my);
    sty += (t[i] - mt) * (y[i] - my);
  }
  r.mean = my;
  r.sd = std::sqrt(syy / static_cast<double>(r.n - 1));
  r.p2p = hi - lo;
  r.slope_per_h = stt > 0 ? sty / stt * 3600 : 0;
  return r;
}

void expect_near_rel(double got, double want, const char* what) {
  const double tol = 1e-9 * std::max(std::abs(want), 1e-12);
  EXPECT_NEAR(got, want, tol) << what;
}

void expect_matches(const Stability_figures& f, const Reference& r) {
  EXPECT_EQ(f.n, r.n);
  expect_near_rel(f.mean, r.mean, "mean");
  // A constant line has sd and slope 0 exactly; others are compared relatively.
  if (r.sd == 0)
    EXPECT_LT(f.sd, 1e-12);
  else
    expect_near_rel(f.sd, r.sd, "sd");
  expect_near_rel(f.peak_to_peak, r.p2p, "peak to peak");
  if (std::abs(r.slope_per_h) < 1e-12)
    EXPECT_LT(std::abs(f.slope_per_h), 1e-9);
  else
    expect_near_rel(f.slope_per_h, r.slope_per_h, "slope");
}

struct Shape {
  const char* name;
  double (*value)(double t, std::mt19937_64& rng);
};

double constant(double, std::mt19937_64&) { return 100.125; }
double ramp(double t, std::mt19937_64&) { return 20.0 + 0.002 * t; }
double noise(double, std::mt19937_64& rng) {
  return 109.7 + std::normal_distribution<double>(0, 1e-4)(rng);
}
double step(double t, std::mt19937_64& rng) {
  return (t < 1500 ? 25.0 : 25.5) + std::normal_distribution<double>(0, 1e-3)(rng);
}

class Stability_shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Stability_shapes, WindowMatchesTwoPassReference) {
  std::mt19937_64 rng(7);
  Stability_window w(600);
  std::vector<double> t, y;
  // 2000 s at 0.7 s a point: the window slides over the step at 1500 s.
  for (int i = 0; i < 2858; ++i) {
    t.push_back(1e6 + i * 0.7);  // far from zero, as record time after days
    y.push_back(GetParam().value(i * 0.7, rng));
    w.add(t.back(), y.back());
    if (i == 300 || i == 2200 || i == 2857) {
      SCOPED_TRACE(i);
      expect_matches(w.figures(), two_pass(t, y, 600));
    }
  }
  EXPECT_TRUE(w.full());
}

INSTANTIATE_TEST_SUITE_P(Table, Stability_shapes,
                         ::testing::Values(Shape{"constant", constant}, Shape{"ramp", ramp},
                                           Shape{"noise", noise}, Shape{"step", step}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stability_window, NoDriftOverTenMillionPoints) {
  std::mt19937_64 rng(11);
  std::normal_distribution<double> n(0, 1e-3);
  Stability_window w(60);
  std::vector<double> t, y;
  t.reserve(200);
  y.reserve(200);
  // Large values with small noise and a slow drift: the case where running sums lose digits.
  for (long i = 0; i < 10'000'000; ++i) {
    const double ti = i * 0.5, yi = 1000.0 + 1e-7 * ti + n(rng);
    w.add(ti, yi);
    if (i >= 10'000'000 - 121) {
      t.push_back(ti);
      y.push_back(yi);
    }
  }
  expect_matches(w.figures(), two_pass(t, y, 60));
}

TEST(Stability_window, OlderPointsAndNaNAreIgnoredAndClearStartsAfresh) {
  Stability_window w(60);
  w.add(10, 1);
  w.add(20, 3);
  w.add(15, 100);  // older than the newest
  w.add(30, std::nan(""));
  Stability_figures f = w.figures();
  EXPECT_EQ(f.n, 2u);
  EXPECT_EQ(f.mean, 2);
  EXPECT_EQ(f.peak_to_peak, 2);
  EXPECT_FALSE(w.full());
  w.add(71, 5);
  EXPECT_TRUE(w.full());
  EXPECT_EQ(w.figures().n, 2u);  // 10 s left the window
  w.clear();
  EXPECT_EQ(w.figures().n, 0u);
  w.add(5, 1);  // earlier than before the clear: a new start
  EXPECT_EQ(w.figures().n, 1u);
}

TEST(Stability_watch, BecomesStableOnceWithAFullQuietWindowAndLeavesOnce) {
  Stability_watch s;
  const Series_id id{0x1A, 2};
  s.set_config(id, Stability_config{1, 0.01, 0.05});
  constexpr double day = 1.0 / 86400;
  std::vector<Stability_watch::Change::Kind> changes;
  const auto feed = [&](int from, int to, double (*v)(int)) {
    for (int i = from; i < to; ++i) {
      const auto c = s.add(id, i * day, v(i));
      if (c.kind != Stability_watch::Change::none) changes.push_back(c.kind);
    }
  };
  feed(0, 59, [](int i) { return 25.0 + (i % 2) * 0.001; });
  EXPECT_TRUE(changes.empty());  // the window is not full yet
  feed(59, 120, [](int i) { return 25.0 + (i % 2) * 0.001; });
  EXPECT_EQ(changes, (std::vector{Stability_watch::Change::became_stable}));
  EXPECT_TRUE(s.stable(id));
  // A ramp of 0.1 a minute: the drift over the window is beyond 0.05.
  feed(120, 240, [](int i) { return 25.0 + (i - 120) * 0.1 / 60; });
  EXPECT_EQ(changes, (std::vector{Stability_watch::Change::became_stable,
                                  Stability_watch::Change::became_unstable}));
  // Graphs without bounds are never judged, but their figures are kept.
  for (int i = 0; i < 200; ++i) s.add(Series_id{0x1A, 1}, i * day, 100);
  EXPECT_FALSE(s.stable(Series_id{0x1A, 1}));
  EXPECT_EQ(s.figures(Series_id{0x1A, 1})->n, 200u);  // the default window: 10 minutes
}

TEST(Stability_watch, LogLineAndFigures) {
  Stability_figures f;
  f.sd = 0.0004;
  f.slope_per_h = 0.0002;
  EXPECT_EQ(Ksv::stability_log_line(true, "0000001A-T", f),
            "stable: 0000001A-T sd 0.0004 slope 0.0002/h");
  f.sd = 0.012345;
  f.slope_per_h = -2.5e-6;
  EXPECT_EQ(Ksv::stability_log_line(false, "0000001A-T", f),
            "unstable: 0000001A-T sd 0.0123 slope -2.5e-06/h");
}

}  // namespace
