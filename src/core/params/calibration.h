#pragma once
// The calibration calculator of the parameters dialog and the default T coefficients. Numbers are
// written in the form "0.000000E+00" whatever the locale, since the dialog reads them back with
// "." as the decimal point.

#include <array>
#include <string>

namespace Ksv {

// The result of one calculation: A and B as text, or the message of the first problem.
struct Calibration {
  std::u16string error;
  int bad_field = -1;  // the resistance that is not a number: 0..3 for Ro1, Ro2, Rx1, Rx2
  std::u16string a, b;
  bool ok() const { return error.empty(); }
};

// The straight line through (Rx1, Ro1) and (Rx2, Ro2): A = (Ro2 - Ro1) / d,
// B = (Ro1 * Rx2 - Ro2 * Rx1) / d, d = Rx2 - Rx1. Each text is trimmed of U+0000..U+0020 and must
// be a finite single-precision number (the message names the first that is not); equal measured
// resistances are refused. The texts are read with "." as the decimal point.
Calibration calibrate(const std::u16string& ro1, const std::u16string& ro2,
                      const std::u16string& rx1, const std::u16string& rx2);

// "%.6E" with ".", upper-case E, signed exponent of at least two digits; -0 is written as 0.
std::u16string coeff_text(double value);

// Ro, A, B, C of a 1000-ohm platinum thermometer (IEC 60751), in the coefficient text form.
std::array<std::u16string, 4> default_t_coeffs();

}  // namespace Ksv
