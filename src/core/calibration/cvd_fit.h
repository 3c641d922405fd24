#pragma once
// The Callendar-Van Dusen equation of IEC 60751 and the fit of its coefficients to reference
// points of a comparison calibration. Temperatures in degrees Celsius, resistances in ohms,
// residuals in millikelvin. Messages are the texts the parameters dialog shows.
//
//   t >= 0: R = Ro (1 + A t + B t^2)
//   t <  0: R = Ro (1 + A t + B t^2 + C (t - 100) t^3)

#include <optional>
#include <string>
#include <vector>

namespace Ksv {

struct Cvd_coeffs {
  double ro = 0, a = 0, b = 0, c = 0;
};

// R at t.
double cvd_resistance(const Cvd_coeffs& k, double t);
// The t at which the coefficients give r, or nothing when they give r nowhere near a physical
// temperature (no root, or coefficients that make R fall with t). Exact to rounding: a residual
// is the fit's, not the inversion's.
std::optional<double> cvd_temperature(const Cvd_coeffs& k, double r);

struct Cvd_point {
  double t = 0;  // reference temperature
  double r = 0;  // measured resistance
};

struct Cvd_fit {
  std::u16string error;  // empty when the fit succeeded; then every field below is set
  Cvd_coeffs k;
  bool c_fitted = false;  // C is fitted when any point lies below 0 C; otherwise k.c is 0
  // Standard uncertainties of Ro, A, B, C (u.c 0 when C is not fitted); nothing when there are
  // only as many points as coefficients, so that the residuals tell nothing of the scatter.
  std::optional<Cvd_coeffs> u;
  // Per point, in the input order: the T the coefficients give for the measured R, minus the
  // reference t.
  std::vector<double> residual_mk;
  double rms_mk = 0;
  double max_mk = 0;  // the largest residual in magnitude (not signed)
  bool ok() const { return error.empty(); }
};

// The fit by linear least squares in (Ro, Ro A, Ro B, Ro C). Refused, with the reason: a point
// that is not a temperature above absolute zero with a positive resistance; fewer than 3 points
// (4 with C, with one above 0 C as well); points spanning less than 10 C; a system too close to
// singular for the result to mean anything; coefficients that do not give back a temperature
// for every point.
Cvd_fit fit_cvd(const std::vector<Cvd_point>& points);

// The condition number above which fit_cvd refuses the points.
inline constexpr double cvd_condition_limit = 1e7;

}  // namespace Ksv
