#pragma once
// The manual clock of the tests: time moves only when advanced; due timers fire in time order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "core/adapter/timer.h"

class Manual_timer_service : public Timer_service {
 public:
  void start(unsigned id, unsigned interval_ms, std::function<void()> tick) override;
  void stop(unsigned id) override;
  std::uint64_t now_ms() const override { return now_; }

  // Moves the clock forward by `ms`, firing every timer that falls due on the way (a periodic
  // timer fires once per period passed).
  void advance(std::uint64_t ms);
  void set_now(std::uint64_t ms) { now_ = ms; }
  bool running(unsigned id) const { return timers_.count(id) != 0; }
  std::size_t running_count() const { return timers_.size(); }

 private:
  struct Entry {
    unsigned interval;
    std::uint64_t due;
    std::function<void()> tick;
    std::uint64_t generation;
  };
  std::map<unsigned, Entry> timers_;
  std::uint64_t now_ = 0;
  std::uint64_t generation_ = 0;
};
