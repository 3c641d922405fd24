#pragma once
// ITS-90 for standard platinum resistance thermometers: the reference function Wr(T90) and the
// deviation functions of the sub-ranges, fitted to the resistance ratios W = R(T90) / R(273.16 K)
// a thermometer gave at the fixed points (or at other points of known T90). Temperatures in
// degrees Celsius at the interface, residuals in millikelvin.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ksv {

// Wr(T90): below 0.01 C the function of 13.8033 K to 273.16 K, from it the function of 0 C to
// 961.78 C. Nothing outside 13.8033 K .. 961.78 C.
std::optional<double> its90_wr(double t90_c);
// The T90 at which the reference function gives wr (its inverse, refined to the function
// itself), or nothing outside the function's range.
std::optional<double> its90_t90(double wr);

// One term of a deviation function: (W - 1)^power, (ln W)^power, (W - 1) ln W, or
// (W - W_Al)^power above the freezing point of aluminium (W > W_Al) and 0 below it, with W_Al
// the thermometer's own ratio at 660.323 C.
struct Its90_term {
  enum Kind { w_minus_1, ln_w, w_minus_1_ln_w, w_minus_w_al } kind = w_minus_1;
  int power = 1;
};

inline constexpr double its90_al_point_c = 660.323;

// A sub-range of the ITS-90 text with its deviation function W - Wr = sum of coefficient * term.
struct Its90_subrange {
  std::string_view name;     // the range in C, as ksvmon-fit takes it ("0..660.323")
  std::string_view section;  // its number in the ITS-90 text ("3.3.2.1"), taken too
  double lo_c = 0, hi_c = 0;
  std::vector<std::string_view> coefficients;  // "a", "b", "c1", ...
  std::vector<Its90_term> terms;               // one per coefficient
  bool needs_w_al() const;                     // a term of the kind w_minus_w_al
};
const std::vector<Its90_subrange>& its90_subranges();
// By name or section number; nothing when neither matches.
const Its90_subrange* find_its90_subrange(std::string_view key);

// W - Wr of the sub-range at W with these coefficients (and the thermometer's W_Al where a
// term needs it).
double its90_deviation(const Its90_subrange& s, const std::vector<double>& k, double w,
                       double w_al = 0);

struct Its90_point {
  double t = 0;  // T90 in C
  double w = 0;  // R(T90) / R(273.16 K)
};

struct Its90_fit {
  std::u16string error;                  // empty when the fit succeeded
  std::vector<double> k;                 // the coefficients in the sub-range's order
  std::optional<std::vector<double>> u;  // standard uncertainties; nothing without spare points
  std::optional<double> w_al;            // the point's W at 660.323 C, where the sub-range needs it
  std::vector<double> residual_mk;       // T90 the coefficients give for W, minus t, per point
  double rms_mk = 0;
  double max_mk = 0;
  bool ok() const { return error.empty(); }
};

// The deviation function's coefficients by linear least squares. Refused with the reason: a
// point outside the sub-range or with W not above 0; fewer points off the triple point of
// water than coefficients; no point at 660.323 C where the sub-range needs W_Al; a system too
// close to singular.
Its90_fit fit_its90(const Its90_subrange& s, const std::vector<Its90_point>& points);

}  // namespace Ksv
