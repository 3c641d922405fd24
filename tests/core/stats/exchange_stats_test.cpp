// Exchange counters per thermometer and the silence rule.

#include "core/stats/exchange_stats.h"

#include <gtest/gtest.h>

namespace {

const std::chrono::system_clock::time_point t0{};

TEST(Exchange_stats, SilentAtTheThirdMissInARowToldOnceAndEndedByAReply) {
  Exchange_stats s;
  const std::uint32_t a = 0x4D;
  for (int i = 0; i < 2; ++i) {
    s.polled(a);
    EXPECT_FALSE(s.missed(a));
  }
  s.polled(a);
  EXPECT_TRUE(s.missed(a));  // the third
  for (int i = 0; i < 5; ++i) {
    s.polled(a);
    EXPECT_FALSE(s.missed(a));  // told once
  }
  EXPECT_TRUE(s.find(a)->silent);
  EXPECT_EQ(s.find(a)->timeouts, 8u);
  s.polled(a);
  EXPECT_TRUE(s.replied(a, 0, true, 5000, t0));  // the silence ends
  EXPECT_FALSE(s.find(a)->silent);
  EXPECT_FALSE(s.replied(a, 0, false, 5100, t0));
  // A reply in between starts the run again.
  s.missed(a);
  s.missed(a);
  s.replied(a, 0, true, 6000, t0);
  EXPECT_FALSE(s.missed(a));
  EXPECT_FALSE(s.missed(a));
  EXPECT_TRUE(s.missed(a));
}

TEST(Exchange_stats, CountsRepliesByKindAndTheAnsweredShare) {
  Exchange_stats s;
  const std::uint32_t a = 0x1A;
  s.polled(a);
  s.replied(a, 0, true, 100, t0);
  s.values(a, 108.25f, 21.3f);
  s.polled(a);
  s.replied(a, 1, true, 200, t0);  // reset report
  s.polled(a);
  s.replied(a, 4, true, 300, t0);  // status error
  s.polled(a);
  s.invalid(a);
  s.replied(a, 0, false, 400, t0);  // a reply nobody polled for (command line)
  const Exchange_counters& c = *s.find(a);
  EXPECT_EQ(c.polls, 4u);
  EXPECT_EQ(c.answered, 3u);
  EXPECT_EQ(c.replies, 4u);
  EXPECT_EQ(c.resets, 1u);
  EXPECT_EQ(c.status_errors, 1u);
  EXPECT_EQ(c.invalid, 1u);
  EXPECT_EQ(c.timeouts, 0u);
  EXPECT_EQ(c.last_reply_ms, 400u);
  EXPECT_FLOAT_EQ(c.r, 108.25f);
  EXPECT_EQ(s.find(0x2B), nullptr);

  // The share counts the polls that ended: one still out does not lower it.
  EXPECT_EQ(c.ended_polls(), 4u);
  s.polled(a);
  EXPECT_EQ(s.find(a)->polls, 5u);
  EXPECT_EQ(s.find(a)->ended_polls(), 4u);
  s.missed(a);
  EXPECT_EQ(s.find(a)->ended_polls(), 5u);

  const std::uint64_t g = s.generation();
  s.clear();
  EXPECT_NE(s.generation(), g);
  EXPECT_EQ(s.find(a), nullptr);
}

}  // namespace
