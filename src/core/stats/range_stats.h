#pragma once
// The statistics of one line over a time range (the chart's selected range): points in the
// range, their first and last time, mean, standard deviation, minimum, maximum and the
// least-squares slope. One pass over the points in range, found by binary search (a line keeps
// its points in time order). GUI thread only, like the lines.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/data/data_series.h"

class Chart_line;

struct Range_stats {
  std::size_t n = 0;
  double from = 0, to = 0;  // times of the first and last point in range, days
  double mean = 0;
  double sd = 0;  // sample standard deviation (n - 1); 0 below two points
  double min = 0, max = 0;
  double slope_per_h = 0;  // value units per hour; 0 below two distinct times
};

// The points of `line` with from ≤ x ≤ to (days); n = 0 when there are none.
Range_stats range_stats(const Chart_line& line, double from, double to);

// A selected time range and the means it gives per graph: what the calibration calculator
// takes as Rx1 or Rx2. The chart's range panel is one; others may be added.
class Range_means {
 public:
  struct Mean {
    Series_id id;
    std::u16string caption;  // as the graph list shows it
    double mean = 0;
    std::size_t n = 0;
  };
  virtual ~Range_means() = default;
  // The graphs with points in the selected range, in list order; empty without a selection.
  virtual std::vector<Mean> range_means() const = 0;
};

namespace Ksv {
// The panel's table as tab-separated text: a header line, then one line per graph (caption,
// from, to as elapsed "h:mm:ss", n, mean, sd, min, max, slope per hour), CRLF line ends.
struct Range_row {
  std::string caption;  // UTF-8
  Range_stats stats;
};
std::string range_stats_text(const std::vector<Range_row>& rows);
// Elapsed record time in days as "h:mm:ss" (hours not wrapped at 24).
std::string elapsed_text(double days);
}  // namespace Ksv
