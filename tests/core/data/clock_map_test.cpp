#include "core/data/clock_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double second = 1.0 / 86400.0;
constexpr std::int64_t t0 = 1798709465123;  // 2026-12-31T06:51:05.123Z

struct Clock_map : ::testing::Test {
  In_memory_chart chart;
  Data_store store{chart, {}};
};

TEST_F(Clock_map, NothingWithoutTimedPoints) {
  EXPECT_FALSE(Ksv::wall_time_at(store, 0.0));
  store.add({0x1A, 1});
  store.find({0x1A, 1})->add_point(0.0, 1.0);  // opened from a file: no time
  EXPECT_FALSE(Ksv::wall_time_at(store, 0.0));
  store.find({0x1A, 1})->add_point(second, 1.0, t0);
  EXPECT_FALSE(Ksv::wall_time_at(store, std::nan("")));
}

// X between and beyond the points maps through the nearest timed point, in the recording's
// offset; a pause (the wall clock jumping ahead of X) is taken from the point after it.
TEST_F(Clock_map, NearestTimedPointAndTheDistanceInX) {
  store.add({0x1A, 1});
  store.add({0x1A, 2});
  store.add_values(0x1A, {1000.f, 25.f}, 10 * second, Wall_time{t0, 180});
  store.add_values(0x1A, {1000.f, 25.f}, 11 * second, Wall_time{t0 + 1000, 180});
  store.add_values(0x1A, {1000.f, 25.f}, 12 * second, Wall_time{t0 + 3600000 + 2000, 180});
  struct Row {
    double x;
    std::int64_t utc;
  } const rows[] = {{10 * second, t0},
                    {10.4 * second, t0 + 400},
                    {0.0, t0 - 10000},
                    {11.2 * second, t0 + 1200},
                    {11.8 * second, t0 + 3600000 + 1800},
                    {20 * second, t0 + 3600000 + 10000}};
  for (const Row& r : rows) {
    const auto w = Ksv::wall_time_at(store, r.x);
    ASSERT_TRUE(w) << r.x;
    EXPECT_EQ(w->utc_ms, r.utc) << r.x / second;
    EXPECT_EQ(w->utc_offset_min, 180);
  }
}

// The first shown graph with times is the reference; hidden ones serve when none is shown.
TEST_F(Clock_map, ShownGraphFirst) {
  store.add({1, 1});
  store.add({2, 1});
  store.find({1, 1})->add_point(0.0, 1.0, t0);
  store.find({2, 1})->add_point(0.0, 1.0, t0 + 5000);
  store.find({1, 1})->set_visible(false);
  EXPECT_EQ(Ksv::wall_time_at(store, 0.0)->utc_ms, t0 + 5000);
  store.find({2, 1})->set_visible(false);
  EXPECT_EQ(Ksv::wall_time_at(store, 0.0)->utc_ms, t0);
}

}  // namespace
