#pragma once
// What the fit's "Взять из участка" asks of the chart: the means of its graphs over the range
// of the chart that the user selected. The window implements it over its chart; GUI thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "core/data/data_series.h"

namespace Ksv {

class Range_means {
 public:
  struct Mean {
    Series_id id;
    std::u16string caption;  // as the graph list shows it
    double mean = 0;
    std::size_t n = 0;  // points in the range
  };
  virtual ~Range_means() = default;
  // The graphs with points in the selected range, in list order; empty without a selection.
  virtual std::vector<Mean> range_means() const = 0;
};

}  // namespace Ksv
