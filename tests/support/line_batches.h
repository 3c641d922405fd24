#pragma once
// Points handed to a graph in batches (Data_series::add_points) must land exactly where the
// same points added one by one land, on every kind of chart line: in X order, equal times, a
// batch older than the line or with an older point inside, a NaN time, points with and without
// a wall-clock time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/data/data_series.h"

namespace line_batches {

struct Batch {
  std::vector<double> x;
  std::vector<std::optional<std::int64_t>> utc;  // empty: no times handed over
};

struct Case {
  const char* name;
  std::vector<Batch> batches;
};

inline std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline std::vector<Case> cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"in order, equal times, an empty batch",
       {{{1, 2, 3}, {10, 20, 30}}, {{3, 4}, {40, 50}}, {{}, {}}, {{5, 6}, {60, 70}}}},
      {"a batch older than the line", {{{1, 2, 3}, {}}, {{2.5, 7}, {}}}},
      {"an older point inside a batch", {{{1, 2}, {1, 2}}, {{3, 2, 8}, {3, 4, 5}}}},
      {"a NaN time", {{{1}, {}}, {{nan, 2}, {}}}},
      {"times from the second batch on, not on every point",
       {{{1, 2}, {}}, {{3, 4, 5}, {std::nullopt, 400, std::nullopt}}, {{6}, {600}}}},
  };
}

// Each case on two graphs of `chart`: one by batches, one point by point; both must agree
// point for point. `check` compares what else a kind of line keeps.
template <class Check>
void expect_batches_as_points(Chart& chart, Check&& check) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Data_series batched({0x1A, 1}, chart), single({0x1A, 2}, chart);
    double y = 0.5;
    for (const Batch& b : c.batches) {
      std::vector<double> ys;
      for (std::size_t i = 0; i < b.x.size(); ++i) ys.push_back(y += 1.25);
      batched.add_points(b.x.data(), ys.data(), b.utc.empty() ? nullptr : b.utc.data(), b.x.size());
      for (std::size_t i = 0; i < b.x.size(); ++i) {
        if (!b.utc.empty() && b.utc[i])
          single.add_point(b.x[i], ys[i], *b.utc[i]);
        else
          single.add_point(b.x[i], ys[i]);
      }
    }
    ASSERT_EQ(batched.count(), single.count());
    for (int i = 0; i < single.count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bits(batched.x(i)), bits(single.x(i)));
      EXPECT_EQ(bits(batched.y(i)), bits(single.y(i)));
      EXPECT_EQ(batched.utc_ms(i), single.utc_ms(i));
    }
    EXPECT_EQ(bits(batched.line().max_x()), bits(single.line().max_x()));
    check(batched.line(), single.line());
  }
}

}  // namespace line_batches
