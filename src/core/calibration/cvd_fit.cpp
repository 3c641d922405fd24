/*
 * Evaluates the resistance equation in both directions and fits its coefficients to points.
 * fit_cvd() first checks the points, then solves a linear system whose unknowns are Ro and its
 * products with the coefficients, and divides Ro back out. It then turns each measured resistance
 * into a temperature with the fitted coefficients. The residuals come from that step, and an error
 * there fails the whole fit.
 */
#include "core/calibration/cvd_fit.h"

#include <algorithm>
#include <cmath>

#include "core/calibration/fit_text.h"
#include "core/calibration/least_squares.h"
#include "core/calibration/residuals.h"

namespace Ksv {

namespace {

constexpr double absolute_zero_c = -273.15;
constexpr double min_span_c = 10;
// The unknowns are solved for in units of 100 C (tau = t / 100), the scale on which the equation
// is written, so that the condition number measures how well the points pin each term down.
constexpr double tau_unit = 100;

// The sign of the derivative of R / Ro. The last part is the derivative of (t - 100) t^3 = t^4 -
// 100 t^3. A root where R falls with t lies beyond the curve's turning point and is not the wanted
// one.
bool rises(const Cvd_coeffs& k, double t) {
  const double slope = k.a + 2 * k.b * t + (t < 0 ? k.c * (4 * t * t * t - 300 * t * t) : 0.0);
  return slope > 0;
}

}  // namespace

double cvd_resistance(const Cvd_coeffs& k, double t) {
  // With Ro = 100, A = 3.9083e-3, B = -5.775e-7 and t = 100, w is 1 + 0.39083 - 0.005775 =
  // 1.385055, so R is 138.5055. The C term is 0 at t = 0, so the two branches meet there.
  double w = 1 + k.a * t + k.b * t * t;
  if (t < 0) w += k.c * (t - 100) * t * t * t;
  return k.ro * w;
}

std::optional<double> cvd_temperature(const Cvd_coeffs& k, double r) {
  // Written as !(x > 0) so that NaN is refused as well.
  if (!(k.ro > 0) || !std::isfinite(r) || !(r > 0)) return std::nullopt;
  const double x = r / k.ro - 1;
  double t = 0;
  // The quadratic's root nearest the straight line x = A t, written without cancellation.
  if (k.b == 0) {
    if (k.a == 0) return std::nullopt;
    t = x / k.a;
  } else {
    // Negative when the parabola does not reach this resistance at any t, for example above its
    // peak when B < 0.
    const double disc = k.a * k.a + 4 * k.b * x;
    if (disc < 0) return std::nullopt;
    // The square root takes the sign of A, so the two add up and no digits are lost when B is
    // small. With A = 0.004, B = -6e-7 and x = 0.394, the root is 0.00388, q is 0.00788 and t is
    // 100.
    const double q = k.a + std::copysign(std::sqrt(disc), k.a);
    if (q == 0) return std::nullopt;
    t = 2 * x / q;
  }
  if (t < 0 && k.c != 0) {
    // Below 0 C the quartic term joins in: Newton from the quadratic's root, which is close.
    double step = 0;
    for (int i = 0; i < 60; ++i) {
      const double f = k.a * t + k.b * t * t + k.c * (t - 100) * t * t * t - x;
      const double d = k.a + 2 * k.b * t + k.c * (4 * t * t * t - 300 * t * t);
      // Newton needs a rising curve here: a slope of zero or less would send the step the wrong
      // way or divide by zero.
      if (!(d > 0)) return std::nullopt;
      step = f / d;
      t -= step;
      if (!std::isfinite(t)) return std::nullopt;
      if (std::abs(step) <= 1e-13 * (1 + std::abs(t))) break;
    }
    // The loop may run out of rounds without meeting its tolerance; a last step up to 1e-9 is
    // still accepted. A positive t has left the branch on which the C term holds.
    if (std::abs(step) > 1e-9 || t > 0) return std::nullopt;
  }
  if (!std::isfinite(t) || t < absolute_zero_c || !rises(k, t)) return std::nullopt;
  return t;
}

namespace {

std::u16string point_number(std::size_t i) { return fit_number(static_cast<double>(i + 1), 0); }

// The first rule the points break, before any arithmetic; empty when they keep every rule.
std::u16string broken_rule(const std::vector<Cvd_point>& points, bool c_fitted) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Cvd_point& p = points[i];
    if (!std::isfinite(p.t) || p.t < absolute_zero_c)
      return u"Точка " + point_number(i) + u": температура должна быть не ниже -273.15 °C";
    if (!std::isfinite(p.r) || !(p.r > 0))
      return u"Точка " + point_number(i) + u": сопротивление должно быть больше 0";
  }
  const std::u16string count = fit_number(static_cast<double>(n), 0);
  if (n < 3) return u"Для подбора нужно не менее 3 точек (задано " + count + u")";
  if (c_fitted && n < 4)
    return u"С точками ниже 0 °C подбирается и C: нужно не менее 4 точек (задано " + count + u")";
  if (c_fitted &&
      std::none_of(points.begin(), points.end(), [](const Cvd_point& p) { return p.t > 0; }))
    return u"С точками ниже 0 °C подбирается и C: нужна хотя бы одна точка выше 0 °C";
  // Must follow the count check: for an empty list both iterators would be end() and could not be
  // dereferenced.
  const auto [lo, hi] =
      std::minmax_element(points.begin(), points.end(),
                          [](const Cvd_point& a, const Cvd_point& b) { return a.t < b.t; });
  if (hi->t - lo->t < min_span_c)
    return u"Точки должны охватывать не менее 10 °C (сейчас " + fit_number(hi->t - lo->t, 3) +
           u" °C)";
  return {};
}

// Ro, A, B, C and their uncertainties from the unknowns Ro, Ro A 100, Ro B 100^2, Ro C 100^4.
void take_coefficients(const Lsq_solution& s, std::size_t k, Cvd_fit& f) {
  // Undoes the scaling of tau = t / 100. The second unknown is Ro A 100, so with Ro = 100 and a
  // solution of 39.083, A is 39.083 / (100 * 100) = 0.0039083.
  const double scales[4] = {1, tau_unit, tau_unit * tau_unit,
                            tau_unit * tau_unit * tau_unit * tau_unit};
  const double ro = s.x[0];
  double coeffs[4] = {ro, 0, 0, 0};
  for (std::size_t j = 1; j < k; ++j) coeffs[j] = s.x[j] / (scales[j] * ro);
  f.k = {coeffs[0], coeffs[1], coeffs[2], coeffs[3]};
  // A Ro that is not positive gets no uncertainties; cvd_temperature() refuses such coefficients
  // afterwards.
  if (s.covariance.empty() || !(ro > 0)) return;
  // First-order propagation through g_j = x_j / (s_j x_0).
  double u[4] = {std::sqrt(std::max(0.0, s.covariance[0])), 0, 0, 0};
  for (std::size_t j = 1; j < k; ++j) {
    // The derivatives of a coefficient by Ro and by its own unknown. Both come from one fit and
    // are correlated, hence the mixed term below. The covariance is a k by k matrix stored by
    // rows, so [j] pairs Ro with unknown j.
    const double d0 = -s.x[j] / (scales[j] * ro * ro);
    const double dj = 1 / (scales[j] * ro);
    const double var = d0 * d0 * s.covariance[0] + 2 * d0 * dj * s.covariance[j] +
                       dj * dj * s.covariance[j * k + j];
    // Rounding can leave a variance slightly below zero, whose square root would be NaN.
    u[j] = std::sqrt(std::max(0.0, var));
  }
  f.u = Cvd_coeffs{u[0], u[1], u[2], u[3]};
}

}  // namespace

Cvd_fit fit_cvd(const std::vector<Cvd_point>& points) {
  Cvd_fit f;
  // A point at exactly 0 does not count: its C term is zero and would tell nothing of C.
  f.c_fitted =
      std::any_of(points.begin(), points.end(), [](const Cvd_point& p) { return p.t < 0; });
  f.error = broken_rule(points, f.c_fitted);
  if (!f.ok()) return f;

  const std::size_t n = points.size();
  const std::size_t k = f.c_fitted ? 4 : 3;
  std::vector<double> a(n * k), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double tau = points[i].t / tau_unit;
    double* row = &a[i * k];
    row[0] = 1;
    row[1] = tau;
    row[2] = tau * tau;
    // C (t - 100) t^3 in units of tau. At t = -100 the entry is (-2)(-1) = 2, which times 100^4 is
    // the 2e8 that (t - 100) t^3 gives.
    if (k == 4) row[3] = tau < 0 ? (tau - 1) * tau * tau * tau : 0.0;
    y[i] = points[i].r;
  }
  const Lsq_solution s = solve_least_squares(a, y, k);
  // The negated comparison also refuses a condition number that is NaN.
  if (s.x.size() != k || !(s.condition <= cvd_condition_limit)) {
    f.error = u"Точки почти вырождены (число обусловленности " + fit_number_e(s.condition) +
              u"): нужны точки при других температурах";
    return f;
  }
  take_coefficients(s, k, f);

  std::vector<double> reference(n);
  for (std::size_t i = 0; i < n; ++i) reference[i] = points[i].t;
  Residuals r =
      residuals_mk([&](std::size_t i) { return cvd_temperature(f.k, points[i].r); }, reference);
  if (!r.error.empty()) {
    f.error = std::move(r.error);
    // The coefficients stay in f.k after this failure, so a caller must look at ok() before using
    // them.
    f.u.reset();
    return f;
  }
  f.residual_mk = std::move(r.mk);
  f.rms_mk = r.rms_mk;
  f.max_mk = r.max_mk;
  return f;
}

}  // namespace Ksv
