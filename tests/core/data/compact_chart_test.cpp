// The compact line keeps exactly the points, order and indices of the in-memory line it stands
// in for, across its block boundaries: appends, older points inserted, bulk fills sorted once.

#include "core/data/compact_chart.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/data/chart_line.h"

namespace {

void expect_same(const Chart_line& a, const Chart_line& b) {
  ASSERT_EQ(a.count(), b.count());
  for (int i = 0; i < a.count(); ++i) {
    ASSERT_EQ(a.x(i), b.x(i)) << "point " << i;
    ASSERT_EQ(a.y(i), b.y(i)) << "point " << i;
  }
  if (a.count() > 0) {
    EXPECT_EQ(a.max_x(), b.max_x());
  }
}

TEST(Compact_line, AddsPointsAsTheInMemoryLineDoesAcrossBlocks) {
  In_memory_chart reference_chart;
  Compact_chart chart;
  auto want = reference_chart.create_line();
  auto got = chart.create_line();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-30.0, 1.0);
  double t = 0;
  // Mostly in time order, now and then an older point (equal times too), over three blocks.
  for (int i = 0; i < 3 * static_cast<int>(Compact_line::block_points) + 17; ++i) {
    t += 1.0;
    const double x = i % 97 == 0 ? t + jitter(rng) : i % 101 == 0 ? t - 1.0 : t;
    ASSERT_EQ(got->add_point(x, i * 0.5), want->add_point(x, i * 0.5)) << i;
  }
  expect_same(*got, *want);
  got->clear();
  want->clear();
  EXPECT_EQ(got->count(), 0);
  EXPECT_EQ(got->add_point(5, 1), want->add_point(5, 1));
  expect_same(*got, *want);
}

TEST(Compact_line, ABulkFillIsSortedOnceWithTheSamePermutation) {
  for (const bool shuffled : {false, true}) {
    In_memory_chart reference_chart;
    Compact_chart chart;
    auto want = reference_chart.create_line();
    auto got = chart.create_line();
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> time(0, 2000);  // many equal times: stability shows
    const int n = static_cast<int>(Compact_line::block_points) + 100;
    want->reserve(n);
    got->reserve(n);
    for (int i = 0; i < n; ++i) {
      const double x = shuffled ? time(rng) : i;
      want->append_unsorted(x, i);
      got->append_unsorted(x, i);
    }
    std::vector<std::uint32_t> want_order{1, 2}, got_order{3};
    want->finish_append(&want_order);
    got->finish_append(&got_order);
    EXPECT_EQ(got_order, want_order) << shuffled;
    EXPECT_EQ(got_order.empty(), !shuffled);
    expect_same(*got, *want);
  }
}

}  // namespace
