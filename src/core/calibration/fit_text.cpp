/*
 * Converts between doubles and text with std::from_chars and std::to_chars, which ignore the
 * locale. The UTF-16 variants format narrow text first and then widen it.
 */
#include "core/calibration/fit_text.h"

#include <charconv>
#include <cmath>

namespace Ksv {

namespace {

// Widening char by char is right only for ASCII, which is what the formatters here produce.
std::u16string widened(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::optional<double> fit_value(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a leading "-" but no "+".
  if (begin != end && *begin == '+') ++begin;
  double v = 0;
  const auto r = std::from_chars(begin, end, v);
  // The end test refuses trailing text: "12,5" stops at the comma. from_chars also reads "inf" and
  // "nan", hence the isfinite test.
  if (begin == end || r.ec != std::errc{} || r.ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string fit_ascii(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 digits before the point, so with sign and point there is room for
  // 89 decimals. Beyond that to_chars fails and the result is empty.
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string();
  // A value that rounds to zero is written without a sign: no "-0.00".
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::u16string fit_number(double value, int decimals) {
  return widened(fit_ascii(value, decimals));
}

std::u16string fit_number_e(double value) {
  if (!std::isfinite(value)) return widened(fit_ascii(value, 0));
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 1);
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string();
  for (char& c : s)
    if (c == 'e') c = 'E';
  return widened(s);
}

}  // namespace Ksv
