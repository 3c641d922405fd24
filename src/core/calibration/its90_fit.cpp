/*
 * Computes the ITS-90 reference function and its inverse, and fits a sub-range's deviation
 * coefficients to measured ratios. fit_its90() takes W minus the reference ratio at each point,
 * solves for the coefficients by linear least squares, then subtracts the fitted deviation from W
 * and inverts the result to get the residuals. The sub-range table drives this: its terms set the
 * number of coefficients, the matrix columns and whether an aluminium point is needed.
 */
#include "core/calibration/its90_fit.h"

#include <algorithm>
#include <cmath>

#include "core/calibration/fit_text.h"
#include "core/calibration/least_squares.h"
#include "core/calibration/residuals.h"

namespace Ksv {

namespace {

// The offset between Celsius and kelvin, not to be mixed with the next value, the triple point of
// water (0.01 C): swapping them shifts results by 10 mK.
constexpr double kelvin = 273.15;
constexpr double tpw_k = 273.16;
constexpr double low_end_k = 13.8033;
constexpr double high_end_c = 961.78;
constexpr double range_slack_c = 1e-6;
// The terms are dimensionless and of order one over their sub-ranges (the powers of ln W below
// 0 C reach 1e5), so the condition number is taken as they stand.
constexpr double condition_limit = 1e12;

// Reference function, 13.8033 K to 273.16 K: ln Wr = A0 + sum Ai ((ln(T / 273.16 K) + 1.5) / 1.5)^i
constexpr double a_ref[13] = {-2.13534729, 3.18324720,  -1.80143597, 0.71727204, 0.50344027,
                              -0.61899395, -0.05332322, 0.28021362,  0.10715224, -0.29302865,
                              0.04459872,  0.11868632,  -0.05248134};
// Its inverse, to 0.1 mK: T / 273.16 K = B0 + sum Bi ((Wr^(1/6) - 0.65) / 0.35)^i
constexpr double b_ref[16] = {0.183324722,  0.240975303,  0.209108771, 0.190439972,
                              0.142648498,  0.077993465,  0.012475611, -0.032267127,
                              -0.075291522, -0.056470670, 0.076201285, 0.123893204,
                              -0.029201193, -0.091173542, 0.001317696, 0.026025526};
// 0 C to 961.78 C: Wr = C0 + sum Ci ((T / K - 754.15) / 481)^i
constexpr double c_ref[10] = {2.78157254, 1.64650916, -0.13714390, -0.00649767, -0.00234444,
                              0.00511868, 0.00187982, -0.00204472, -0.00046122, 0.00045724};
// Its inverse, to 0.13 mK: T / K - 273.15 = D0 + sum Di ((Wr - 2.64) / 1.64)^i
constexpr double d_ref[10] = {439.932854, 472.418020, 37.684494, 7.472018, 2.920828,
                              0.005184,   -0.963864,  -0.188732, 0.191203, 0.049025};

// Horner's scheme from the highest power down. With c = {1, 2, 3} and x = 2, v goes 3, 8, 17. The
// test i-- > 0 lets the unsigned index reach 0 without wrapping inside the body.
template <std::size_t N>
double poly(const double (&c)[N], double x) {
  double v = 0;
  for (std::size_t i = N; i-- > 0;) v = v * x + c[i];
  return v;
}
// The derivative of poly() by the same scheme: each coefficient is weighted by its power and the
// constant is left out. For {1, 2, 3} at x = 2, v goes 6, 14.
template <std::size_t N>
double poly_slope(const double (&c)[N], double x) {
  double v = 0;
  for (std::size_t i = N; i-- > 1;) v = v * x + static_cast<double>(i) * c[i];
  return v;
}

// The triple point itself belongs to the upper branch.
bool low_branch(double t_k) { return t_k < tpw_k; }

// Wr and dWr/dT at T in kelvin, on the branch that holds there.
std::pair<double, double> wr_and_slope(double t_k) {
  if (low_branch(t_k)) {
    const double x = (std::log(t_k / tpw_k) + 1.5) / 1.5;
    const double wr = std::exp(poly(a_ref, x));
    // The chain rule: x changes with T by 1 / (1.5 T), and the factor wr comes from
    // differentiating the exponential.
    return {wr, wr * poly_slope(a_ref, x) / (1.5 * t_k)};
  }
  const double y = (t_k - 754.15) / 481;
  return {poly(c_ref, y), poly_slope(c_ref, y) / 481};
}

// One column entry of the fit, without its coefficient. The logarithms need w > 0, which
// broken_rule() has checked for the points of a fit.
double term(const Its90_term& t, double w, double w_al) {
  switch (t.kind) {
    case Its90_term::w_minus_w_al:
      // Contributes only above the aluminium ratio, so points below it tell nothing of this
      // coefficient.
      return w > w_al ? std::pow(w - w_al, t.power) : 0.0;
    case Its90_term::w_minus_1:
      return std::pow(w - 1, t.power);
    case Its90_term::ln_w:
      return std::pow(std::log(w), t.power);
    case Its90_term::w_minus_1_ln_w:
      // The power is not used for this kind.
      return (w - 1) * std::log(w);
  }
  return 0;
}

std::u16string count_text(std::size_t n) { return fit_number(static_cast<double>(n), 0); }

}  // namespace

std::optional<double> its90_wr(double t90_c) {
  const double t_k = t90_c + kelvin;
  // The ends themselves count, however the C value rounds when turned into kelvin.
  if (!std::isfinite(t_k) || t_k < low_end_k - 1e-9 || t90_c > high_end_c + 1e-9)
    return std::nullopt;
  return wr_and_slope(t_k).first;
}

std::optional<double> its90_t90(double wr) {
  if (!(wr > 0) || !std::isfinite(wr)) return std::nullopt;
  // The reference ratio is 1 at the triple point of water and rises with temperature, so comparing
  // with 1 picks the branch.
  const bool low = wr < 1;
  // The square root's cube root is the sixth root that the low inverse is written in. On the other
  // branch wr = 2.64 makes the argument 0, so the start is 273.15 + 439.932854 = 713.082854 K.
  double t_k = low ? tpw_k * poly(b_ref, (std::cbrt(std::sqrt(wr)) - 0.65) / 0.35)
                   : kelvin + poly(d_ref, (wr - 2.64) / 1.64);
  // Newton on the branch the ratio belongs to: the inverses are approximations of 0.1 mK.
  for (int i = 0; i < 30; ++i) {
    // Keeps each evaluation on the chosen branch. Near a ratio of 1 a step could otherwise cross
    // the triple point and switch to the other formula halfway.
    t_k = low ? std::min(t_k, tpw_k - 1e-12) : std::max(t_k, tpw_k);
    const auto [w, slope] = wr_and_slope(t_k);
    // Also catches a slope that is NaN, before it is divided by.
    if (!(slope > 0)) return std::nullopt;
    const double step = (w - wr) / slope;
    t_k -= step;
    if (std::abs(step) < 1e-12) break;
  }
  const double t_c = t_k - kelvin;
  // Wider than the 1e-9 of its90_wr(), which leaves room for rounding when a ratio computed at an
  // end of the scale is turned back.
  if (!std::isfinite(t_c) || t_k < low_end_k - 1e-6 || t_c > high_end_c + 1e-6) return std::nullopt;
  return t_c;
}

const std::vector<Its90_subrange>& its90_subranges() {
  using T = Its90_term;
  const T a{T::w_minus_1, 1}, b{T::w_minus_1, 2}, c{T::w_minus_1, 3};
  // Built once and kept until the program ends, so pointers from find_its90_subrange() stay valid.
  // Within an entry the coefficient names and the terms run in the same order: coefficient j
  // multiplies term j.
  static const std::vector<Its90_subrange> table = {
      {"-259.3467..0.01",
       "3.3.1",
       -259.3467,
       0.01,
       {"a", "b", "c1", "c2", "c3", "c4", "c5"},
       {a, b, {T::ln_w, 3}, {T::ln_w, 4}, {T::ln_w, 5}, {T::ln_w, 6}, {T::ln_w, 7}}},
      {"-248.5939..0.01",
       "3.3.1.1",
       -248.5939,
       0.01,
       {"a", "b", "c1", "c2", "c3"},
       {a, b, {T::ln_w, 1}, {T::ln_w, 2}, {T::ln_w, 3}}},
      {"-218.7916..0.01", "3.3.1.2", -218.7916, 0.01, {"a", "b", "c1"}, {a, b, {T::ln_w, 2}}},
      {"-189.3442..0.01", "3.3.1.3", -189.3442, 0.01, {"a", "b"}, {a, {T::w_minus_1_ln_w, 1}}},
      {"0..961.78", "3.3.2", 0, 961.78, {"a", "b", "c", "d"}, {a, b, c, {T::w_minus_w_al, 2}}},
      {"0..660.323", "3.3.2.1", 0, 660.323, {"a", "b", "c"}, {a, b, c}},
      {"0..419.527", "3.3.2.2", 0, 419.527, {"a", "b"}, {a, b}},
      {"0..231.928", "3.3.2.3", 0, 231.928, {"a", "b"}, {a, b}},
      {"0..156.5985", "3.3.2.4", 0, 156.5985, {"a"}, {a}},
      {"0..29.7646", "3.3.2.5", 0, 29.7646, {"a"}, {a}},
      {"-38.8344..29.7646", "3.3.2.6", -38.8344, 29.7646, {"a", "b"}, {a, b}},
  };
  return table;
}

const Its90_subrange* find_its90_subrange(std::string_view key) {
  for (const Its90_subrange& s : its90_subranges())
    if (s.name == key || s.section == key) return &s;
  return nullptr;
}

bool Its90_subrange::needs_w_al() const {
  return std::any_of(terms.begin(), terms.end(),
                     [](const Its90_term& t) { return t.kind == Its90_term::w_minus_w_al; });
}

double its90_deviation(const Its90_subrange& s, const std::vector<double>& k, double w,
                       double w_al) {
  double d = 0;
  // Stops at the shorter list, so coefficients that are not given count as zero.
  for (std::size_t j = 0; j < s.terms.size() && j < k.size(); ++j)
    d += k[j] * term(s.terms[j], w, w_al);
  return d;
}

namespace {

// The first rule the points break for the sub-range; empty when they keep every rule.
std::u16string broken_rule(const Its90_subrange& s, const std::vector<Its90_point>& points) {
  const std::u16string name(s.name.begin(), s.name.end());
  std::size_t informative = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Its90_point& p = points[i];
    if (!std::isfinite(p.t) || p.t < s.lo_c - range_slack_c || p.t > s.hi_c + range_slack_c)
      return u"Точка " + count_text(i + 1) + u": t вне поддиапазона " + name + u" °C";
    if (!std::isfinite(p.w) || !(p.w > 0))
      return u"Точка " + count_text(i + 1) + u": W должно быть больше 0";
    // A point with W of exactly 1 is accepted but not counted. For "0..419.527" with its two
    // terms, the triple point plus one other point is too few; two others are enough.
    if (p.w != 1) ++informative;
  }
  if (informative < s.terms.size())
    return u"Для поддиапазона " + name + u" °C нужно не менее " + count_text(s.terms.size()) +
           u" точек, кроме тройной точки воды (задано " + count_text(informative) + u")";
  return {};
}

// The measured W of the first point within the slack of the aluminium temperature; later ones at
// that temperature do not change it.
std::optional<double> al_ratio(const std::vector<Its90_point>& points) {
  for (const Its90_point& p : points)
    if (std::abs(p.t - its90_al_point_c) <= range_slack_c) return p.w;
  return std::nullopt;
}

}  // namespace

Its90_fit fit_its90(const Its90_subrange& s, const std::vector<Its90_point>& points) {
  Its90_fit f;
  const std::size_t n = points.size(), m = s.terms.size();
  f.error = broken_rule(s, points);
  if (!f.ok()) return f;
  if (s.needs_w_al()) {
    f.w_al = al_ratio(points);
    if (!f.w_al) {
      f.error = u"Для поддиапазона " + std::u16string(s.name.begin(), s.name.end()) +
                u" °C нужна точка затвердевания алюминия, 660.323 °C";
      return f;
    }
  }
  // The 0 is not read by any term: only the kind that needs_w_al() looks for uses this ratio.
  const double w_al = f.w_al.value_or(0);
  // The triple point of water holds every term at 0: it tells nothing of the coefficients.
  std::vector<double> a, y;
  for (const Its90_point& p : points) {
    // The same exact comparison as in broken_rule(), so the rows that remain are at least as many
    // as the coefficients.
    if (p.w == 1) continue;
    const std::optional<double> wr = its90_wr(p.t);
    // Can still happen after the range check, whose slack is larger: 961.7800005 passes there but
    // lies more than 1e-9 above the end here.
    if (!wr) {
      f.error = u"t вне области опорной функции";
      return f;
    }
    // Fills the matrix by rows, one value for each term in table order, with one entry of y for
    // the row.
    for (const Its90_term& t : s.terms) a.push_back(term(t, p.w, w_al));
    y.push_back(p.w - *wr);
  }
  const Lsq_solution sol = solve_least_squares(a, y, m);
  if (sol.x.size() != m || !(sol.condition <= condition_limit)) {
    f.error = u"Точки почти вырождены (число обусловленности " + fit_number_e(sol.condition) +
              u"): нужны точки при других температурах";
    return f;
  }
  f.k = sol.x;
  if (!sol.covariance.empty()) {
    std::vector<double> u(m);
    // The diagonal holds the variances; the maximum keeps one rounded slightly below zero from
    // giving NaN.
    for (std::size_t j = 0; j < m; ++j) u[j] = std::sqrt(std::max(0.0, sol.covariance[j * m + j]));
    f.u = std::move(u);
  }
  // Covers the triple point as well, though it had no row in the fit, so the residuals keep the
  // input's order and length.
  std::vector<double> reference(n);
  for (std::size_t i = 0; i < n; ++i) reference[i] = points[i].t;
  Residuals r = residuals_mk(
      [&](std::size_t i) {
        // The reverse of y above: W minus the deviation is the reference ratio. With W = 1.6 and a
        // deviation of -0.0002, the ratio inverted is 1.6002.
        return its90_t90(points[i].w - its90_deviation(s, f.k, points[i].w, w_al));
      },
      reference);
  if (!r.error.empty()) {
    // Drops the coefficients and uncertainties already stored. The error must be set after this
    // reset, which would otherwise wipe it.
    f = Its90_fit{};
    f.error = std::move(r.error);
    return f;
  }
  f.residual_mk = std::move(r.mk);
  f.rms_mk = r.rms_mk;
  f.max_mk = r.max_mk;
  return f;
}

}  // namespace Ksv
