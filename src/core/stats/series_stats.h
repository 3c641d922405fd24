#pragma once
// Statistics of one graph's points over a range of record time: the summary sheet of the
// spreadsheet export and the printed report's table.

#include <cstdint>
#include <limits>
#include <optional>

class Data_series;

struct Series_stats {
  std::int64_t n = 0;
  double first_x = 0, last_x = 0;  // record time (days) of the first and last point counted
  std::optional<std::int64_t> first_utc_ms, last_utc_ms;
  double min = 0, max = 0, mean = 0;
  // The sample standard deviation (n − 1 in the divisor, as STDEV in spreadsheets); 0 for one
  // point.
  double sd = 0;
};

// The points with from ≤ X ≤ to whose value is a number (NaN left out). Mean and SD by Welford's
// method, so that large values close together (resistances of 1000 Ω ± 1 mΩ) keep their digits.
Series_stats series_stats(const Data_series& g,
                          double from = -std::numeric_limits<double>::infinity(),
                          double to = std::numeric_limits<double>::infinity());
