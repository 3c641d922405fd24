#include "support/manual_timer_service.h"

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
