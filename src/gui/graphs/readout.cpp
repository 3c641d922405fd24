/*
 * Turns a point's coordinates into status bar text. The x value becomes elapsed time with the
 * locale's separator, the y value a short number with the locale's decimal point. Numbers are
 * first formatted independently of any locale and adapted at the end. The longer point_text adds
 * the wall-clock time, whose layout is fixed.
 */
#include "gui/graphs/readout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/data/wall_clock.h"

namespace Readout {
namespace {

QChar time_separator(const QLocale& locale) {
  // The character between the hours and the minutes of the locale's short time format.
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  const qsizetype h = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
  // Starts at the hour so that a leading AM/PM part is passed over. "HH.mm" gives "."; a format
  // with only letters, quotes and spaces falls back to ":".
  for (qsizetype i = h < 0 ? 0 : h; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace()) return c;
  }
  return QLatin1Char(':');
}

std::string strip_zeros(std::string digits) {
  // Without a point the zeros are significant: "100" must stay "100". With one, "1.500" becomes
  // "1.5" and "2.000" becomes "2".
  if (digits.find('.') == std::string::npos) return digits;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  return digits;
}

}  // namespace

QString elapsed_text(double days, const QLocale& locale) {
  // Must come before the rounding, which has no defined result for NaN or infinity.
  if (!std::isfinite(days)) return QStringLiteral("?");
  const bool negative = days < 0;
  // Whole milliseconds first, then whole seconds, as a clock would show it.
  const long long ms = std::llround(std::fabs(days) * 86400000.0);
  // Rounding to milliseconds first absorbs floating-point error: 59.9999999 s counts as 60000 ms
  // and shows 0:01:00. The division then drops the fraction, so 59.9 s shows 0:00:59.
  const long long s = ms / 1000;
  const QChar sep = time_separator(locale);
  // The hours are not wrapped, so 1.5 days read 36:00:00. The minus sign is left out when less
  // than a whole second remains, which avoids "-0:00:00".
  return QStringLiteral("%1%2%3%4%5%6")
      .arg(negative && s > 0 ? QStringLiteral("-") : QString())
      .arg(s / 3600)
      .arg(sep)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(sep)
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString general_text(double value, const QLocale& locale) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Formatted with "." whatever the C locale says (Qt sets it from the environment); the
  // user's decimal point goes in afterwards.
  char buf[64];
  const auto sci_end =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
  const std::string sci(buf, sci_end.ptr);  // rounded to 7 significant digits
  const std::size_t e = sci.find('e');
  // Taken from the rounded text, not from the value: 9999999.6 rounds to 1.000000e+07, so the
  // exponent is 7 and the result is "1E7".
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string out;
  // Zero would otherwise fall below the fixed-notation bound and come out as "0E0". Negative zero
  // also ends here.
  if (value == 0.0) {
    out = "0";
  } else if (std::fabs(value) >= 0.00001 && exponent < 7) {
    // 6 - exponent decimals keep seven significant digits: 123.456 has exponent 2, giving
    // "123.4560" and, once stripped, "123.456".
    const auto fixed_end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                         std::max(0, 6 - exponent));
    out = strip_zeros(std::string(buf, fixed_end.ptr));
  } else {
    std::string mantissa = strip_zeros(sci.substr(0, e));
    out = mantissa + "E" + std::to_string(exponent);
  }
  QString text = QString::fromLatin1(out.c_str());
  // Done last because strip_zeros looks for ".".
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  return text;
}

QString point_text(double x, double y, const QLocale& locale) {
  return QStringLiteral("X = ") + elapsed_text(x, locale) + QStringLiteral(", Y = ") +
         general_text(y, locale);
}

QString clock_text(std::int64_t utc_ms, std::int32_t utc_offset_min) {
  const Ksv::Civil_time c = Ksv::civil_time(utc_ms, utc_offset_min);
  // The cast makes the year match %lld whatever its integer type.
  return QString::asprintf("%02d.%02d.%04lld %02d:%02d:%02d.%03d", c.day, c.month,
                           static_cast<long long>(c.year), c.hour, c.minute, c.second,
                           c.millisecond);
}

QString point_text(double x, double y, std::int64_t utc_ms, std::int32_t utc_offset_min,
                   const QLocale& locale) {
  return point_text(x, y, locale) + QStringLiteral(", время ") + clock_text(utc_ms, utc_offset_min);
}

}  // namespace Readout
