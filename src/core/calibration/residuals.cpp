/*
 * Turns fitted temperatures into millikelvin residuals with their RMS and largest magnitude,
 * giving up at the first point that has no fitted temperature.
 */
#include "core/calibration/residuals.h"

#include <algorithm>
#include <cmath>

#include "core/calibration/fit_text.h"

namespace Ksv {

Residuals residuals_mk(const std::function<std::optional<double>(std::size_t)>& fitted,
                       const std::vector<double>& reference) {
  Residuals r;
  double sum2 = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const std::optional<double> t = fitted(i);
    if (!t) {
      // Drops the residuals gathered so far, so that a failure carries only the message; its point
      // number counts from 1.
      r = Residuals{};
      r.error = u"Подобранные коэффициенты не дают температуры для точки " +
                fit_number(static_cast<double>(i + 1), 0) + u": проверьте значения";
      return r;
    }
    // A fitted 25.002 against a reference of 25 gives +2 mK.
    const double d = (*t - reference[i]) * 1000;
    r.mk.push_back(d);
    sum2 += d * d;
    r.max_mk = std::max(r.max_mk, std::abs(d));
  }
  if (!reference.empty()) r.rms_mk = std::sqrt(sum2 / static_cast<double>(reference.size()));
  return r;
}

}  // namespace Ksv
