#pragma once
// The wall-clock times of a graph's points, kept beside its chart line in 4 bytes a point.
//
// A point's time is stored as the difference between its UTC time and what its X (elapsed record
// time) predicts from the graph's first timed point. Within one stretch of recording that
// difference only carries the clock's jitter, so it stays tiny however long the recording runs;
// only pauses between stop and start and clock changes add to it. A difference that does not fit
// 32 bits (pauses of more than about 24 days) widens the storage to 8 bytes a point, losing
// nothing. A graph that never gets a time holds nothing here.

#include <cstdint>
#include <optional>
#include <vector>

class Point_times {
 public:
  // The point at `index` of `count_before + 1` points was just inserted with this X; later
  // points moved up one. Every point has an entry once any point had a time.
  void insert(int index, int count_before, double x, std::optional<std::int64_t> utc_ms);
  void clear();
  // Some point of the graph has a time.
  bool any() const { return base_.has_value(); }
  // The UTC time in milliseconds of the point at `index` with this X, if it has one.
  std::optional<std::int64_t> at(int index, double x) const;
  // Bytes held for the times (for the memory budget).
  std::size_t capacity_bytes() const;

 private:
  static std::int64_t x_ms(double x);

  std::optional<std::int64_t> base_;  // UTC ms at X = 0, from the first timed point
  std::vector<std::int32_t> narrow_;
  std::vector<std::int64_t> wide_;  // used instead of narrow_ once a difference outgrows it
};
