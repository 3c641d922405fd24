#pragma once
// Timer_service on the Qt event loop: one QTimer per timer id, the monotonic clock of
// QElapsedTimer. A tick handler may stop or restart its own timer.

#include <QElapsedTimer>
#include <QTimer>
#include <map>
#include <memory>

#include "core/adapter/timer.h"

class Qt_timer_service : public Timer_service {
 public:
  Qt_timer_service();
  ~Qt_timer_service() override;
  void start(unsigned id, unsigned interval_ms, std::function<void()> tick) override;
  void stop(unsigned id) override;
  std::uint64_t now_ms() const override;

 private:
  struct Slot {
    QTimer timer;
    std::function<void()> tick;
  };
  std::map<unsigned, std::unique_ptr<Slot>> timers_;
};
