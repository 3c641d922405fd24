#pragma once
// The time axis in time of day: ticks at round wall-clock times, labelled "hh:mm:ss", with the
// date "dd.mm" under the first label of each day. The keys stay elapsed record time (days); the
// mapping to the wall clock comes from the points' own times. Where it gives nothing (graphs
// opened from a file), the labels are the elapsed ones.

#include <QVector>
#include <functional>
#include <optional>

#include "core/data/wall_clock.h"
#include "gui/chart/qcp_chart.h"

class Clock_time_ticker : public Elapsed_time_ticker {
 public:
  using Clock_at = std::function<std::optional<Wall_time>(double days)>;
  explicit Clock_time_ticker(Clock_at clock_at);

  // The tick label of `days` with its date line when `with_date`.
  static QString clock_label(const Wall_time& w, bool with_date);

  QString widest_label(const QCPRange& range) override;
  // Labelled from the points' wall times, which appended points may change.
  bool labels_follow_range() const override { return false; }

 protected:
  double getTickStep(const QCPRange& range) override;
  QVector<double> createTickVector(double tick_step, const QCPRange& range) override;
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                     QChar format_char, int precision) override;

 private:
  Clock_at clock_at_;
  // Local wall-clock ms minus elapsed ms at the centre of the range being ticked.
  std::optional<long long> shift_ms_;
};
