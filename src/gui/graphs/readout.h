#pragma once
// The status bar read-out of a clicked point, in the user's locale.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace Readout {

// Elapsed days as "h:nn:ss" (hours without a leading zero, counting past 24), with the
// locale's time separator.
QString elapsed_text(double days, const QLocale& locale);
// At most 7 significant digits, trailing zeros dropped: fixed notation when 0.00001 <= |v| and
// at most 7 digits before the point, otherwise scientific ("1.5E-6"); the locale's decimal point.
QString general_text(double value, const QLocale& locale);
// "X = h:nn:ss, Y = value".
QString point_text(double x, double y, const QLocale& locale);
// The wall-clock time of a point in the recording's zone: "31.12.2026 09:41:05.123".
QString clock_text(std::int64_t utc_ms, std::int32_t utc_offset_min);
// point_text followed by ", время " and clock_text.
QString point_text(double x, double y, std::int64_t utc_ms, std::int32_t utc_offset_min,
                   const QLocale& locale);

}  // namespace Readout
