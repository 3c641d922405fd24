#pragma once
// What the fit's "Взять из участка" asks of the chart: the mean of a graph over the range of the
// chart that the user selected. The window implements it over its chart; GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/data_series.h"

namespace Ksv {

class Range_means {
 public:
  virtual ~Range_means() = default;

  // A thermometer whose T graph can give the reference temperature.
  struct Reference {
    std::uint32_t address = 0;
    std::u16string name;  // as the graph list shows the graph
  };
  // The thermometers with a T graph on the chart, in the graph list's order.
  virtual std::vector<Reference> references() const = 0;
  // Whether a range of the chart is selected now.
  virtual bool has_range() const = 0;
  // The mean of the graph's points in the selected range; nothing when no range is selected,
  // the graph is not on the chart or has no point in the range.
  virtual std::optional<double> range_mean(Series_id graph) const = 0;
};

}  // namespace Ksv
