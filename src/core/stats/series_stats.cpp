/*
 * Walks a series once and gathers count, extremes, mean and deviation of the points in a time
 * range.
 */
#include "core/stats/series_stats.h"

#include <cmath>

#include "core/data/data_series.h"

Series_stats series_stats(const Data_series& g, double from, double to) {
  Series_stats s;
  double m2 = 0;
  const int count = g.count();
  for (int i = 0; i < count; ++i) {
    const double x = g.x(i), y = g.y(i);
    // The negated test also drops a NaN X.
    if (!(x >= from && x <= to) || std::isnan(y)) continue;
    if (s.n == 0) {
      s.first_x = x;
      s.first_utc_ms = g.utc_ms(i);
      s.min = s.max = y;
    }
    s.last_x = x;
    s.last_utc_ms = g.utc_ms(i);
    if (y < s.min) s.min = y;
    if (y > s.max) s.max = y;
    ++s.n;
    const double delta = y - s.mean;
    s.mean += delta / static_cast<double>(s.n);
    // Values 2 and 4: delta 2, new mean 3, m2 = 2 * 1.
    m2 += delta * (y - s.mean);
  }
  if (s.n > 1) s.sd = std::sqrt(m2 / static_cast<double>(s.n - 1));
  return s;
}
