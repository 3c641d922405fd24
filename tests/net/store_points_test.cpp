/*
 * Checks how Remote::store_points_since picks timed points out of a Data_store for a caller that
 * asks repeatedly. The fixture fills one store with two graphs to be served, ten points each, and
 * two that must stay out. A call refills out with one series per served graph and returns whether
 * points remain, and the last time received is the start of the next request.
 */
#include "net/store_points.h"

#include <gtest/gtest.h>

#include "core/data/chart_line.h"
#include "core/data/data_series.h"

namespace {

constexpr std::int64_t t0 = 1767225600000;

class Store_points : public ::testing::Test {
 protected:
  void SetUp() override {
    store.add({0x1A, 1});
    store.add({0x1A, 2});
    store.add({0, 0});     // unlinked: never served
    store.add({0x2B, 1});  // points from a file, without times
    for (int i = 1; i <= 10; ++i)
      store.add_values(0x1A, {100.0f + i, 20.0f + i}, i / 86400.0, Wall_time{t0 + i * 1000, 0});
    store.find({0x2B, 1})->add_point(0.5, 1.0);
    // This point has a time, so only the missing address can keep the graph out.
    store.find({0, 0})->add_point(0.5, 1.0, t0 + 5000);
  }

  std::vector<std::int64_t> times(const Remote_series& s) {
    std::vector<std::int64_t> out;
    for (const auto& p : s.points) out.push_back(p.utc_ms - t0);
    return out;
  }

  In_memory_chart chart;
  Data_store store{chart, nullptr};
  std::vector<Remote_series> out;
};

TEST_F(Store_points, PointsAfterTheTimeOfTheLinkedGraphsWithTimes) {
  // The start is exclusive: t0 + 7000 leaves out the point at 7 s and begins with 8 s.
  EXPECT_FALSE(Remote::store_points_since(store, t0 + 7000, 100, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].address, 0x1Au);
  EXPECT_EQ(out[0].value_number, 1);
  EXPECT_EQ(times(out[0]), (std::vector<std::int64_t>{8000, 9000, 10000}));
  EXPECT_EQ(out[1].points[0].value, 28.0);
  EXPECT_FALSE(Remote::store_points_since(store, t0 + 10000, 100, out));
  EXPECT_TRUE(out[0].points.empty());
  EXPECT_FALSE(Remote::store_points_since(store, 0, 100, out));
  EXPECT_EQ(out[0].points.size(), 10u);
}

TEST_F(Store_points, CappedRequestsStopAtOneTimeForAllGraphsAndLoseNothing) {
  std::vector<std::int64_t> seen;
  std::int64_t since = t0 + 2000;
  int requests = 0;
  bool more = true;
  while (more) {
    ASSERT_LT(++requests, 10);
    // With two graphs, a cap of 5 holds two whole times, 4 points; a third would need 6.
    more = Remote::store_points_since(store, since, 5, out);
    ASSERT_EQ(out.size(), 2u);
    // Both graphs end at the same time, within the cap.
    EXPECT_EQ(out[0].points.size(), out[1].points.size());
    EXPECT_LE(out[0].points.size() + out[1].points.size(), 5u);
    for (const auto& p : out[0].points) seen.push_back(p.utc_ms - t0);
    if (!out[0].points.empty()) since = out[0].points.back().utc_ms;
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
  // A cap below one time's points still moves on.
  EXPECT_TRUE(Remote::store_points_since(store, t0, 1, out));
  EXPECT_EQ(times(out[0]), (std::vector<std::int64_t>{1000}));
  EXPECT_EQ(times(out[1]), (std::vector<std::int64_t>{1000}));
}

}  // namespace
