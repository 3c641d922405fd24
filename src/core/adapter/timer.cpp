#include "adapter/timer.h"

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

void Manual_timer_service::start(unsigned id, unsigned interval_ms, std::function<void()> tick) {
  // An interval of 0 would fire without end inside one advance.
  const unsigned interval = interval_ms == 0 ? 1 : interval_ms;
  timers_[id] = Entry{interval, now_ + interval, std::move(tick), ++generation_};
}

void Manual_timer_service::stop(unsigned id) { timers_.erase(id); }

void Manual_timer_service::advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  for (;;) {
    // The next due timer; of timers due at the same moment, the one armed first fires first.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > target) continue;
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.generation < next->second.generation))
        next = it;
    }
    if (next == timers_.end()) break;
    now_ = next->second.due;
    // Schedule the next period before the tick, so that a tick which stops or restarts its own
    // timer (or any other) wins; the entry may be gone or replaced once the tick returns.
    Entry& e = next->second;
    e.due += e.interval;
    e.generation = ++generation_;
    const std::function<void()> tick = e.tick;
    if (tick) tick();
  }
  now_ = target;
}
