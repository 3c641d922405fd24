#pragma once
// The points of the parameters dialog's fit panel: the table's texts read as numbers, a point
// taken from the chart's selected range, and the record of a fit for calibration.csv.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration/cvd_fit.h"
#include "core/stats/range_stats.h"

namespace Ksv {

struct Fit_rows {
  std::vector<Cvd_point> points;
  std::u16string error;  // the first row that is not two numbers
  bool ok() const { return error.empty(); }
};
// Each row is the texts of t and R; each text is trimmed of U+0000..U+0020 and must be wholly a
// finite number with "." as the decimal point. A row whose two texts are empty is no point.
Fit_rows parse_fit_rows(const std::vector<std::array<std::u16string, 2>>& rows);

struct Range_point {
  std::optional<double> t;  // the reference's mean T, when a reference was chosen
  double r = 0;             // the thermometer's mean R
  std::u16string error;
  bool ok() const { return error.empty(); }
};
// The thermometers whose T graph has points in the selected range: the references on offer.
std::vector<::Range_means::Mean> reference_graphs(const ::Range_means& chart);
// The means over the chart's selected range of the R graph of `address` and, when `reference`
// is given, of the T graph of that thermometer.
Range_point take_range_point(const ::Range_means& chart, std::uint32_t address,
                             std::optional<std::uint32_t> reference);

// "fit t,R,residual_mK: -200,18.52,-0.343; ...; RMS 3.899 mK, max 7.899 mK"
std::string fit_comment(const std::vector<Cvd_point>& points, const Cvd_fit& fit);

}  // namespace Ksv
