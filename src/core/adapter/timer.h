#pragma once
// Timers and the millisecond clock, on a service that the event loop provides (real: QTimer in
// src/gui; tests: the manual clock of tests/support).

#include <cstdint>
#include <functional>

class Timer_service {
 public:
  virtual ~Timer_service() = default;
  // Starts or restarts the periodic timer `id`; `tick` runs on the event loop thread.
  virtual void start(unsigned id, unsigned interval_ms, std::function<void()> tick) = 0;
  virtual void stop(unsigned id) = 0;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::uint64_t now_ms() const = 0;
  // The 32-bit millisecond tick count (wraps after about 49 days).
  std::uint32_t tick_count() const { return static_cast<std::uint32_t>(now_ms()); }
};

// A periodic timer with the re-arm rule: it runs while enabled, with a non-zero interval and a
// handler. Ids come from a process-wide counter; the first timer has id 1.
class Timer {
 public:
  explicit Timer(Timer_service& service);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  unsigned id() const { return id_; }
  bool enabled() const { return enabled_; }
  unsigned interval() const { return interval_; }
  void set_enabled(bool on);
  void set_interval(unsigned ms);
  void set_handler(std::function<void()> handler);

 private:
  void rearm();

  Timer_service& service_;
  unsigned id_;
  unsigned interval_ = 1000;
  std::function<void()> handler_;
  bool enabled_ = false;
};
