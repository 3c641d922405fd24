#include "gui/common/qt_timer_service.h"

#include <algorithm>

Qt_timer_service::Qt_timer_service() = default;

Qt_timer_service::~Qt_timer_service() = default;

void Qt_timer_service::start(unsigned id, unsigned interval_ms, std::function<void()> tick) {
  auto& slot = timers_[id];
  if (!slot) {
    slot = std::make_unique<Slot>();
    slot->timer.setTimerType(Qt::PreciseTimer);
    Slot* s = slot.get();
    QObject::connect(&s->timer, &QTimer::timeout, &s->timer, [s] {
      // A copy, so the handler may replace itself while it runs.
      const auto h = s->tick;
      if (h) h();
    });
  }
  slot->tick = std::move(tick);
  slot->timer.start(static_cast<int>(std::min<unsigned>(interval_ms, 0x7FFFFFFF)));
}

void Qt_timer_service::stop(unsigned id) {
  const auto it = timers_.find(id);
  if (it != timers_.end()) it->second->timer.stop();
}

std::uint64_t Qt_timer_service::now_ms() const {
  // Milliseconds since the monotonic clock's reference (system start), like a system tick
  // count: the first request after start-up is not refused for a pause that never was.
  QElapsedTimer now;
  now.start();
  return static_cast<std::uint64_t>(now.msecsSinceReference());
}
