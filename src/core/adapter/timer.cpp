#include "core/adapter/timer.h"

#include <atomic>

namespace {
unsigned next_timer_id() {
  // The one process-wide timer id counter; ids are never reused.
  static std::atomic<unsigned> counter{0};
  return ++counter;
}
}  // namespace

Timer::Timer(Timer_service& service) : service_(service), id_(next_timer_id()) {}

Timer::~Timer() {
  enabled_ = false;
  rearm();
}

void Timer::set_enabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  rearm();
}

void Timer::set_interval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  rearm();
}

void Timer::set_handler(std::function<void()> handler) {
  handler_ = std::move(handler);
  rearm();
}

void Timer::rearm() {
  service_.stop(id_);
  if (interval_ != 0 && enabled_ && handler_) {
    service_.start(id_, interval_, [this] {
      // A copy, so that the handler may replace itself or switch the timer off while it runs.
      const std::function<void()> h = handler_;
      if (h) h();
    });
  }
}
