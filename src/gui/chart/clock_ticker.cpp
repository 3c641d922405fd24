/*
 * Puts ticks at round local times and labels them through the clock function, falling back to the
 * elapsed ticks and labels of the base class where that function gives nothing. The step must be
 * computed before the ticks: getTickStep stores the shift from elapsed to local time at the centre
 * of the range, and createTickVector reads it. Labels ignore that shift and ask the clock again
 * for every tick.
 */
#include "gui/chart/clock_ticker.h"

#include <cmath>

namespace {

constexpr double ms_per_day = 86400000.0;
constexpr long long day_ms = 86400000;

// Rounds down where C++ division rounds towards zero: -1 by 1000 gives -1, not 0. Times before the
// epoch so fall in the right step and day.
long long floor_div(long long a, long long b) {
  long long q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

}  // namespace

Clock_time_ticker::Clock_time_ticker(Clock_at clock_at) : clock_at_(std::move(clock_at)) {}

QString Clock_time_ticker::clock_label(const Wall_time& w, bool with_date) {
  const Ksv::Civil_time c = Ksv::civil_time(w.utc_ms, w.utc_offset_min);
  QString text = QString::asprintf("%02d:%02d:%02d", c.hour, c.minute, c.second);
  if (with_date) text += QString::asprintf("\n%02d.%02d", c.day, c.month);
  return text;
}

double Clock_time_ticker::getTickStep(const QCPRange& range) {
  shift_ms_.reset();
  if (const auto w = clock_at_ ? clock_at_(range.center()) : std::nullopt) {
    const double centre_ms = std::round(range.center() * ms_per_day);
    shift_ms_ = w->utc_ms + static_cast<long long>(w->utc_offset_min) * 60000 -
                static_cast<long long>(centre_ms);
  }
  if (!shift_ms_) return Elapsed_time_ticker::getTickStep(range);
  const double wanted = range.size() * ms_per_day / std::max(1, tickCount());
  return static_cast<double>(round_step_ms(wanted)) / ms_per_day;
}

QString Clock_time_ticker::widest_label(const QCPRange& range) {
  if (clock_at_ && clock_at_(range.center())) return QStringLiteral("00:00:00");
  return Elapsed_time_ticker::widest_label(range);
}

QVector<double> Clock_time_ticker::createTickVector(double tick_step, const QCPRange& range) {
  if (!shift_ms_) return Elapsed_time_ticker::createTickVector(tick_step, range);
  QVector<double> ticks;
  // Rounding removes the error of the trip through days, and the one-second minimum keeps the
  // divisor above zero.
  const long long step = std::max(1000LL, std::llround(tick_step * ms_per_day));
  const double lo = range.lower * ms_per_day + static_cast<double>(*shift_ms_);
  const double hi = range.upper * ms_per_day + static_cast<double>(*shift_ms_);
  if (!std::isfinite(lo) || !std::isfinite(hi) || (hi - lo) / static_cast<double>(step) > 1000)
    return ticks;
  // One tick outside each end, as QCustomPlot's own tickers give (it trims them).
  for (long long t = (floor_div(static_cast<long long>(std::floor(lo)), step) - 1) * step;
       static_cast<double>(t) <= hi + static_cast<double>(step); t += step) {
    // With a step of 60000 and lo at 90000, t starts at 0; taking the shift off turns local time
    // back into a key.
    ticks.append((static_cast<double>(t - *shift_ms_)) / ms_per_day);
  }
  return ticks;
}

QVector<QString> Clock_time_ticker::createLabelVector(const QVector<double>& ticks,
                                                      const QLocale& locale, QChar format_char,
                                                      int precision) {
  QVector<QString> labels;
  labels.reserve(ticks.size());
  std::optional<long long> last_day;
  for (const double tick : ticks) {
    const auto w = clock_at_ ? clock_at_(tick) : std::nullopt;
    if (!w) {
      labels.append(getTickLabel(tick, locale, format_char, precision));
      continue;
    }
    // The day is counted in local time, so the date line appears at local midnight, not at UTC's.
    const long long day =
        floor_div(w->utc_ms + static_cast<long long>(w->utc_offset_min) * 60000, day_ms);
    labels.append(clock_label(*w, !last_day || *last_day != day));
    last_day = day;
  }
  return labels;
}
