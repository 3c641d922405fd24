// The wall-clock times kept beside a graph's points.

#include <gtest/gtest.h>

#include "core/data/data_series.h"

namespace {

constexpr std::int64_t t0 = 1798699265123;
constexpr double second = 1.0 / 86400.0;

struct Times_fixture : ::testing::Test {
  In_memory_chart chart;
  Data_store store{chart, {}};
  Data_series& graph() { return *store.at(0); }
  void SetUp() override { store.add({0x1A, 1}); }
};

TEST_F(Times_fixture, AGraphWithoutTimesHoldsNothingForThem) {
  for (int i = 0; i < 1000; ++i) graph().add_point(i * second, i);
  EXPECT_FALSE(graph().has_times());
  EXPECT_EQ(graph().times().capacity_bytes(), 0u);
  EXPECT_EQ(graph().utc_ms(3), std::nullopt);
}

TEST_F(Times_fixture, EachPointKeepsItsOwnTimeThroughPausesAndOlderPoints) {
  graph().add_point(0.0, 1.0, t0);
  graph().add_point(10 * second, 2.0, t0 + 10003);        // jitter against the monotonic clock
  graph().add_point(11 * second, 3.0, t0 + 3600000 + 7);  // after a pause of an hour
  graph().add_point(5 * second, 4.0, t0 - 42);            // older: lands between
  ASSERT_EQ(graph().count(), 4);
  EXPECT_EQ(graph().y(1), 4.0);
  EXPECT_EQ(graph().utc_ms(0), t0);
  EXPECT_EQ(graph().utc_ms(1), t0 - 42);
  EXPECT_EQ(graph().utc_ms(2), t0 + 10003);
  EXPECT_EQ(graph().utc_ms(3), t0 + 3600000 + 7);
}

TEST_F(Times_fixture, ALongRecordingKeepsAboutTwoBytesAPointAndEveryTimeExactly) {
  // Jitter of some hundred ms, a clock that drifts, and pauses of an hour now and then.
  constexpr int n = 100000;
  auto utc = [](int i) {
    return t0 + i * 1000LL + (i * 7919 % 401) - 200 + i / 50 + (i / 30000) * 3600000LL;
  };
  for (int i = 0; i < n; ++i) graph().add_point(i * second, i, utc(i));
  for (int i = 0; i < n; i += 997) ASSERT_EQ(graph().utc_ms(i), utc(i)) << i;
  EXPECT_EQ(graph().utc_ms(n - 1), utc(n - 1));
  EXPECT_LT(graph().times().capacity_bytes(), n * 2.2);
}

// Points appended in bulk and sorted once take the times kept beside them along.
TEST_F(Times_fixture, TimesFollowTheirPointsWhenABulkAppendIsSorted) {
  graph().add_point(2 * second, 2.0, t0 + 2000);
  graph().add_point(4 * second, 4.0, t0 + 4000);
  graph().begin_read(3);
  graph().read_point(3 * second, 3.0);
  graph().read_point(1 * second, 1.0);
  graph().read_point(5 * second, 5.0);
  graph().end_read();
  ASSERT_EQ(graph().count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(graph().y(i), i + 1.0);
  EXPECT_EQ(graph().utc_ms(0), std::nullopt);
  EXPECT_EQ(graph().utc_ms(1), t0 + 2000);
  EXPECT_EQ(graph().utc_ms(2), std::nullopt);
  EXPECT_EQ(graph().utc_ms(3), t0 + 4000);
  EXPECT_EQ(graph().utc_ms(4), std::nullopt);
}

TEST_F(Times_fixture, PointsFromAFileThenMeasuredOnes) {
  graph().add_point(0.0, 1.0);
  graph().add_point(second, 2.0);
  graph().add_point(2 * second, 3.0, t0);
  EXPECT_EQ(graph().utc_ms(0), std::nullopt);
  EXPECT_EQ(graph().utc_ms(1), std::nullopt);
  EXPECT_EQ(graph().utc_ms(2), t0);
  graph().add_point(3 * second, 4.0);  // untimed again
  EXPECT_EQ(graph().utc_ms(3), std::nullopt);
}

// An opened file's million points hold nothing for times when a recording goes on after them,
// and points measured in between (older, untimed or timed) still land where they belong.
TEST_F(Times_fixture, ManyUntimedPointsBeforeTheFirstTimedOneCostNothing) {
  constexpr int n = 1000000;
  for (int i = 0; i < n; ++i) graph().add_point(i * second, i);
  graph().add_point(n * second, 1.0, t0);
  EXPECT_LT(graph().times().capacity_bytes(), 20000u);
  EXPECT_EQ(graph().utc_ms(0), std::nullopt);
  EXPECT_EQ(graph().utc_ms(n - 1), std::nullopt);
  EXPECT_EQ(graph().utc_ms(n), t0);
  graph().add_point(10.5 * second, 2.0);      // untimed, among the untimed
  graph().add_point(20.5 * second, 3.0, t0);  // timed, among the untimed
  graph().add_point((n + 1) * second, 4.0);
  ASSERT_EQ(graph().count(), n + 4);
  EXPECT_EQ(graph().y(11), 2.0);
  EXPECT_EQ(graph().y(22), 3.0);
  EXPECT_EQ(graph().utc_ms(11), std::nullopt);
  EXPECT_EQ(graph().utc_ms(22), t0);
  EXPECT_EQ(graph().utc_ms(21), std::nullopt);
  EXPECT_EQ(graph().utc_ms(n + 2), t0);
  EXPECT_EQ(graph().utc_ms(n + 3), std::nullopt);
}

TEST_F(Times_fixture, APauseOfMonthsWidensWithoutLoss) {
  constexpr std::int64_t months = 90LL * 86400000;
  graph().add_point(0.0, 1.0);
  graph().add_point(second, 2.0, t0);
  graph().add_point(2 * second, 3.0, t0 + months);
  graph().add_point(3 * second, 4.0, t0 - months);
  graph().add_point(4 * second, 5.0);
  EXPECT_EQ(graph().utc_ms(0), std::nullopt);
  EXPECT_EQ(graph().utc_ms(1), t0);
  EXPECT_EQ(graph().utc_ms(2), t0 + months);
  EXPECT_EQ(graph().utc_ms(3), t0 - months);
  EXPECT_EQ(graph().utc_ms(4), std::nullopt);
}

TEST_F(Times_fixture, ClearingDropsTheTimesAndTheRecordingOffset) {
  store.add_values(0x1A, {1.0f, 2.0f}, 0.0, {t0, 120});
  store.add_values(0x1A, {1.0f, 2.0f}, second, {t0 + 1000, 60});  // the first offset stays
  EXPECT_EQ(store.utc_offset_min(), 120);
  store.clear_values();
  EXPECT_FALSE(graph().has_times());
  EXPECT_EQ(store.utc_offset_min(), std::nullopt);
  graph().add_point(0.0, 1.0);
  EXPECT_EQ(graph().utc_ms(0), std::nullopt);

  Data_store other(chart, {});
  other.set_utc_offset_min(-300);
  store.swap(other);
  EXPECT_EQ(store.utc_offset_min(), -300);
  EXPECT_EQ(other.utc_offset_min(), std::nullopt);
}

TEST_F(Times_fixture, OnlyAddressesWithGraphsSetTheOffset) {
  store.add_values(0x2B, {1.0f, 2.0f}, 0.0, {t0, 120});
  EXPECT_EQ(store.utc_offset_min(), std::nullopt);
}

}  // namespace
