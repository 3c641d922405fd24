#include "bench_store.h"

#include <cmath>

Bench_store::Bench_store(unsigned thermometers) : plot_(std::make_unique<Chart_plot>()) {
  plot_->resize(800, 500);
  chart_ = std::make_unique<Qcp_chart>(*plot_);
  store_ = std::make_unique<Data_store>(*chart_, Chart_line::Click_handler{});
  for (unsigned i = 0; i < thermometers; ++i) {
    addresses_.push_back(0x1A + i);
    store_->add({0x1Au + i, 1});
    store_->add({0x1Au + i, 2});
  }
}

Bench_store::~Bench_store() {
  // The lines leave the chart before the chart and its plot go.
  store_.reset();
  chart_.reset();
}

void Bench_store::record(int replies, bool timed) {
  std::vector<float> values(2);
  for (int k = 0; k < replies; ++k, ++next_) {
    const double t = next_ * seconds_;
    for (std::size_t a = 0; a < addresses_.size(); ++a) {
      // A platinum sensor near room temperature, with a slow drift and some noise.
      const double drift = std::sin(static_cast<double>(next_) / 3000.0 + static_cast<double>(a));
      const double noise = static_cast<double>((next_ * 7919 + a * 104729) % 1000) / 1e5;
      values[0] = static_cast<float>(109.735 + 0.4 * drift + noise);
      values[1] = static_cast<float>(25.0 + drift + noise * 2.5);
      if (timed) {
        // A system clock a little off the monotonic one: some ms of jitter, a slow drift.
        const std::int64_t utc = 1798699265123LL + next_ * 1000 + (next_ * 7919 % 23) + next_ / 500;
        store_->add_values(addresses_[a], values, t, Wall_time{utc, 180});
      } else {
        store_->add_values(addresses_[a], values, t);
      }
    }
  }
}
