/*
 * Fits a straight line through two pairs of resistances typed as text and formats its
 * coefficients. Each text must first pass the single-precision check and is then read again as a
 * double for the arithmetic. The coefficients go through the same formatter as the default ones,
 * so both look alike.
 */
#include "core/params/calibration.h"

#include <charconv>
#include <cmath>

#include "core/protocol/ksv.h"
#include "core/text/numbers.h"
#include "core/text/text.h"

namespace Ksv {

namespace {

const std::u16string bad_resistance = u"Какое-то значение сопротивления - неверное число";
const std::u16string equal_rx = u"Измеренные сопротивления Rx1 и Rx2 не должны совпадать";

// The value of a text that passed the single-precision check, read again in double precision so
// that close resistances keep their difference; the widened float serves when the text has a
// form the double parser does not take.
double precise_value(const std::u16string& trimmed, float checked) {
  std::string ascii;
  for (const char16_t c : trimmed) {
    if (c > 0x7F) return checked;
    ascii += static_cast<char>(c);
  }
  const char* begin = ascii.data();
  const char* end = begin + ascii.size();
  // std::from_chars takes a minus sign but no leading plus.
  if (begin != end && *begin == '+') ++begin;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  // A text read only in part must not pass as a shorter number, so the checked float is returned
  // instead.
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return checked;
  return v;
}

}  // namespace

Calibration calibrate(const std::u16string& ro1, const std::u16string& ro2,
                      const std::u16string& rx1, const std::u16string& rx2) {
  Calibration c;
  double v[4] = {};
  const std::u16string* texts[4] = {&ro1, &ro2, &rx1, &rx2};
  const char16_t* const names[4] = {u"Ro1", u"Ro2", u"Rx1", u"Rx2"};
  for (int i = 0; i < 4; ++i) {
    const std::u16string t = trim_controls(*texts[i]);
    float f = 0;
    if (!str_to_float(t, f)) {
      c.error = bad_resistance + u": " + names[i];
      c.bad_field = i;
      return c;
    }
    v[i] = precise_value(t, f);
  }
  const double r_o1 = v[0], r_o2 = v[1], r_x1 = v[2], r_x2 = v[3];
  const double d = r_x2 - r_x1;
  if (d == 0) {
    c.error = equal_rx;
    return c;
  }
  // Ro 100 and 112 with Rx 100 and 110 give d = 10, A = 12 / 10 = 1.2 and B = (11000 - 11200) / 10
  // = -20.
  c.a = coeff_text((r_o2 - r_o1) / d);
  c.b = coeff_text((r_o1 * r_x2 - r_o2 * r_x1) / d);
  return c;
}

std::u16string coeff_text(double value) {
  if (value == 0) value = 0;  // no "-0.000000E+00"
  char buf[64];
  const auto [ptr, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
  std::u16string out;
  if (ec != std::errc()) return out;
  for (const char* p = buf; p != ptr; ++p) {
    char ch = *p;
    if (ch == 'e') ch = 'E';
    // Infinity and NaN come out of std::to_chars in lower case; they are raised like the exponent
    // letter.
    if (ch == 'i' || ch == 'n' || ch == 'f' || ch == 'a') ch = static_cast<char>(ch - 'a' + 'A');
    out += static_cast<char16_t>(ch);
  }
  return out;
}

std::array<std::u16string, 4> default_t_coeffs() {
  static constexpr float values[4] = {1000.0f, 3.9083e-3f, -5.775e-7f, -4.183e-12f};
  std::array<std::u16string, 4> out;
  // 3.9083e-3f becomes 3.908300E-03: six decimals hide the float's rounding.
  for (int i = 0; i < 4; ++i) out[i] = coeff_text(static_cast<double>(values[i]));
  return out;
}

}  // namespace Ksv
