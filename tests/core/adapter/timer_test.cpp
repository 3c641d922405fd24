/*
 * Checks the Timer class and the Manual_timer_service that drives it here. A Timer runs in the
 * service under its own id while its conditions are met and is withdrawn when they are not. The
 * service fires due callbacks while advance moves its clock, so elapsed times are exact and no
 * test really waits.
 */
#include "core/adapter/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/manual_timer_service.h"

namespace {

TEST(Timer, IdsCountUpAndStartStateIsOff) {
  Manual_timer_service clock;
  Timer a(clock);
  Timer b(clock);
  EXPECT_GE(a.id(), 1u);
  EXPECT_EQ(b.id(), a.id() + 1);
  EXPECT_EQ(a.interval(), 1000u);
  EXPECT_FALSE(a.enabled());
  a.set_handler([] {});
  EXPECT_FALSE(clock.running(a.id()));
}

// The timer runs exactly while it is enabled, has an interval and a handler.
TEST(Timer, RunsOnlyWithAllThreeConditions) {
  Manual_timer_service clock;
  Timer t(clock);
  int ticks = 0;
  t.set_enabled(true);
  EXPECT_FALSE(clock.running(t.id()));
  t.set_handler([&] { ++ticks; });
  EXPECT_TRUE(clock.running(t.id()));
  t.set_interval(0);
  EXPECT_FALSE(clock.running(t.id()));
  t.set_interval(200);
  EXPECT_TRUE(clock.running(t.id()));
  // 1000 ms at 200 ms each, counted from the restart by set_interval(200), give 5 ticks.
  clock.advance(1000);
  EXPECT_EQ(ticks, 5);
  t.set_handler({});
  EXPECT_FALSE(clock.running(t.id()));
  t.set_handler([&] { ++ticks; });
  t.set_enabled(false);
  clock.advance(1000);
  EXPECT_EQ(ticks, 5);
}

// Started at 0, the timer ticks at 1000 although both setters were called again at 600. The new
// interval set at 1100 moves the next tick to 1400, and the handler replaced there ticks at 1700.
TEST(Timer, SameValueDoesNotRestartButNewValueDoes) {
  Manual_timer_service clock;
  Timer t(clock);
  std::vector<std::uint64_t> at;
  t.set_handler([&] { at.push_back(clock.now_ms()); });
  t.set_enabled(true);
  clock.advance(600);
  t.set_interval(1000);  // unchanged: keeps its phase
  t.set_enabled(true);
  clock.advance(500);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{1000}));
  t.set_interval(300);  // changed: counts again from now
  clock.advance(300);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{1000, 1400}));
  t.set_handler([&] { at.push_back(clock.now_ms()); });  // a new handler re-arms too
  clock.advance(299);
  EXPECT_EQ(at.size(), 2u);
  clock.advance(1);
  EXPECT_EQ(at.back(), 1700u);
}

TEST(Timer, DestructionStopsIt) {
  Manual_timer_service clock;
  int ticks = 0;
  // Kept outside the block because the timer is gone when the service is asked about it.
  unsigned id = 0;
  {
    Timer t(clock);
    id = t.id();
    t.set_handler([&] { ++ticks; });
    t.set_enabled(true);
    EXPECT_TRUE(clock.running(id));
  }
  EXPECT_FALSE(clock.running(id));
  clock.advance(5000);
  EXPECT_EQ(ticks, 0);
}

// During a callback the clock shows the moment that timer was due, not the end of the advance.
TEST(Manual_timer_service, FiresInTimeOrderOncePerPeriod) {
  Manual_timer_service clock;
  std::vector<std::pair<int, std::uint64_t>> fired;
  clock.start(7, 300, [&] { fired.push_back({7, clock.now_ms()}); });
  clock.start(3, 500, [&] { fired.push_back({3, clock.now_ms()}); });
  clock.advance(1000);
  const std::vector<std::pair<int, std::uint64_t>> want{
      {7, 300}, {3, 500}, {7, 600}, {7, 900}, {3, 1000}};
  EXPECT_EQ(fired, want);
  EXPECT_EQ(clock.now_ms(), 1000u);
}

// A tick may stop or restart timers, its own included, in the middle of an advance.
TEST(Manual_timer_service, TicksMayStopAndRestartTimers) {
  Manual_timer_service clock;
  Timer self_stopping(clock);
  Timer other(clock);
  int self_ticks = 0;
  int other_ticks = 0;
  self_stopping.set_interval(100);
  self_stopping.set_handler([&] {
    ++self_ticks;
    self_stopping.set_enabled(false);
    // The first tick of the other timer was due at 150, so this restart at 100 cancels it before
    // it ever fires.
    other.set_interval(250);  // restarts the other timer from now
  });
  self_stopping.set_enabled(true);
  other.set_interval(150);
  other.set_handler([&] { ++other_ticks; });
  other.set_enabled(true);
  clock.advance(1000);
  EXPECT_EQ(self_ticks, 1);
  // Restarted at 100 with 250 ms: 350, 600, 850.
  EXPECT_EQ(other_ticks, 3);
}

TEST(Manual_timer_service, TickThatDestroysItsTimerIsSafe) {
  Manual_timer_service clock;
  auto t = std::make_unique<Timer>(clock);
  int ticks = 0;
  t->set_interval(100);
  // The reset destroys the timer and its handler while that handler is running, so the service
  // must hold the callable until it returns and must not arm it again.
  t->set_handler([&] {
    ++ticks;
    t.reset();
  });
  t->set_enabled(true);
  clock.advance(1000);
  EXPECT_EQ(ticks, 1);
}

TEST(Manual_timer_service, TickCountWraps) {
  Manual_timer_service clock;
  // 0xFFFFFFFF + 5 is 2^32 + 4, which leaves 4 in the low 32 bits.
  clock.set_now(0xFFFFFFFFull + 5);
  EXPECT_EQ(clock.tick_count(), 4u);
}

}  // namespace
