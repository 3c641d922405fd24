#include "core/stats/range_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/data/chart_line.h"
#include "core/data/graph_limits.h"

namespace {

// The first index whose X is not below `x` (the points are in X order).
int lower_index(const Chart_line& line, double x) {
  int lo = 0, hi = line.count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (line.x(mid) < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The first index whose X is above `x`.
int upper_index(const Chart_line& line, double x) {
  int lo = 0, hi = line.count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (line.x(mid) <= x)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

Range_stats range_stats(const Chart_line& line, double from, double to) {
  Range_stats s;
  if (std::isnan(from) || std::isnan(to) || from > to) return s;
  const int first = lower_index(line, from), end = upper_index(line, to);
  if (first >= end) return s;
  // Sums of the differences from the first point keep their precision where the values sit
  // far from zero (a resistance of 100 Ohm that moves by micro-Ohms).
  const double t0 = line.x(first), y0 = line.y(first);
  double st = 0, sy = 0, stt = 0, syy = 0, sty = 0;
  double lo = y0, hi = y0;
  std::size_t n = 0;
  for (int i = first; i < end; ++i) {
    const double y = line.y(i);
    if (std::isnan(y)) continue;
    const double dt = (line.x(i) - t0) * 24.0, dy = y - y0;  // hours
    st += dt;
    sy += dy;
    stt += dt * dt;
    syy += dy * dy;
    sty += dt * dy;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    ++n;
  }
  if (n == 0) return s;
  const double k = static_cast<double>(n);
  s.n = n;
  s.from = t0;
  s.to = line.x(end - 1);
  s.mean = y0 + sy / k;
  s.min = lo;
  s.max = hi;
  if (n > 1) s.sd = std::sqrt(std::max(0.0, (syy - sy * sy / k) / (k - 1)));
  const double vt = stt - st * st / k;
  if (vt > 0) s.slope_per_h = (sty - st * sy / k) / vt;
  return s;
}

namespace Ksv {

std::string elapsed_text(double days) {
  const double total = std::max(0.0, std::round(days * 86400.0));
  const auto s = static_cast<long long>(total);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string range_stats_text(const std::vector<Range_row>& rows) {
  std::string out = "graph\tfrom\tto\tn\tmean\tsd\tmin\tmax\tslope/h\r\n";
  for (const Range_row& r : rows) {
    const Range_stats& s = r.stats;
    out += r.caption + '\t' + elapsed_text(s.from) + '\t' + elapsed_text(s.to) + '\t' +
           std::to_string(s.n) + '\t' + format_number(s.mean) + '\t' + format_number(s.sd) + '\t' +
           format_number(s.min) + '\t' + format_number(s.max) + '\t' +
           format_number(s.slope_per_h) + "\r\n";
  }
  return out;
}

}  // namespace Ksv
