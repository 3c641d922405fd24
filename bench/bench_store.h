#pragma once
// Stores of recorded data for the benchmarks: graphs (address, 1) and (address, 2) per
// thermometer on the real chart line, filled as a recording fills them.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/data/data_series.h"
#include "gui/chart/qcp_chart.h"

class Bench_store {
 public:
  // `thermometers` thermometers from address 0x1A on, two graphs each.
  explicit Bench_store(unsigned thermometers);
  ~Bench_store();

  // One reply of every thermometer per second of record time, `replies` times; `timed`: each
  // point with its wall-clock time, as the polling cycle stores it.
  void record(int replies, bool timed = false);
  // The record time of the next reply, days.
  double next_time() const { return next_ * seconds_; }

  Data_store& store() { return *store_; }
  QCustomPlot& plot() { return *plot_; }
  Qcp_chart& chart() { return *chart_; }
  const std::vector<std::uint32_t>& addresses() const { return addresses_; }

 private:
  std::unique_ptr<Chart_plot> plot_;
  std::unique_ptr<Qcp_chart> chart_;
  std::unique_ptr<Data_store> store_;
  std::vector<std::uint32_t> addresses_;
  long long next_ = 0;
  static constexpr double seconds_ = 1.0 / 86400.0;
};
