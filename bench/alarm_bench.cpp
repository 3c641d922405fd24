// The stability window and the range statistics: the per-point cost of the figures kept up to
// date with every point, and the range panel over a million points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/data/chart_line.h"
#include "core/stats/range_stats.h"
#include "core/stats/stability.h"

namespace {

// One point into a graph's 10-minute window at one point a second (the window holds 600): the
// Welford step in, the oldest out, the minimum and maximum queues, the periodic rebuild.
void BM_stability_update(benchmark::State& state) {
  Stability_window w(600);
  std::mt19937_64 rng(3);
  std::normal_distribution<double> noise(0, 1e-3);
  std::vector<double> values(4096);
  for (double& v : values) v = 109.7 + noise(rng);
  double t = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    w.add(t, values[i++ & 4095]);
    t += 1.0;
  }
  benchmark::DoNotOptimize(w.figures());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_stability_update);

// The range panel's figures of one line with range(0) points in the selected range (of twice as
// many on the line), found by binary search and summed in one pass through the chart line.
void BM_range_stats(benchmark::State& state) {
  In_memory_chart chart;
  auto line = chart.create_line();
  const auto n = static_cast<int>(state.range(0));
  for (int k = 0; k < 2 * n; ++k) line->add_point(k / 86400.0, 109.7 + 1e-3 * std::sin(k * 0.01));
  const double from = (n / 2) / 86400.0, to = (n / 2 + n - 1) / 86400.0;
  for (auto _ : state) {
    const Range_stats s = range_stats(*line, from, to);
    benchmark::DoNotOptimize(s);
    if (s.n != static_cast<std::size_t>(n)) state.SkipWithError("the range lost points");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_range_stats)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
