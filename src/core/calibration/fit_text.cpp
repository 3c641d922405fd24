#include "core/calibration/fit_text.h"

#include <charconv>
#include <cmath>

namespace Ksv {

namespace {

std::u16string widened(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::string fit_ascii(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) value = 0;  // no "-0"
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : std::string();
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
