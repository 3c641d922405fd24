#pragma once
// What the fits share once they have their coefficients: each point's residual, the T the
// coefficients give for the measured value minus the reference t, in millikelvin, and their RMS
// and largest magnitude.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ksv {

struct Residuals {
  std::vector<double> mk;
  double rms_mk = 0;
  double max_mk = 0;
  std::u16string error;  // the point for which the coefficients give no T; then mk is empty
};

// `fitted(i)` is the T the coefficients give for point i (nothing: none), `reference[i]` its t.
Residuals residuals_mk(const std::function<std::optional<double>(std::size_t)>& fitted,
                       const std::vector<double>& reference);

}  // namespace Ksv
