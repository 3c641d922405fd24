#pragma once
// The wall-clock times of a graph's points, kept beside its chart line in about 2 bytes a point.
//
// A point's time is stored as the difference between its UTC time and what its X (elapsed record
// time) predicts from the graph's first timed point. Within one stretch of recording that
// difference only carries the clock's jitter and drift, so it changes little from point to
// point: the points are kept in chunks of 4096, each holding 16-bit differences from a base of
// its own, which may change once within the chunk (a pause between stop and start, a clock
// change). A chunk whose differences still do not fit widens to 8 bytes a point, losing nothing.
// Full chunks are allocated exactly, so the storage has no doubling slack. A graph that never gets
// a time holds nothing here, and the points before its first timed one (an opened file's) are
// only counted: a recording that goes on after a million of them costs nothing for them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Point_times {
 public:
  // The point at `index` of `count_before + 1` points was just inserted with this X; later
  // points moved up one. Every point has an entry once any point had a time. Appending (index
  // == count_before) is O(1); an insertion before the end is linear.
  void insert(int index, int count_before, double x, std::optional<std::int64_t> utc_ms);
  void clear();
  // Some point of the graph has a time.
  bool any() const { return base_.has_value(); }
  // The UTC time in milliseconds of the point at `index` with this X, if it has one.
  std::optional<std::int64_t> at(int index, double x) const;
  // Entries without a time up to `count` points (points added without going through insert).
  void fill_to(int count);
  // The points were reordered: the entry of new index i is the old entry order[i].
  void permute(const std::vector<std::uint32_t>& order);
  // Bytes held for the times (for the memory budget).
  std::size_t capacity_bytes() const;

  static constexpr std::size_t chunk_points = 4096;

 private:
  struct Chunk {
    std::int64_t base = 0;             // what the 16-bit entries are relative to
    std::int64_t later_base = 0;       // the same from entry `split` on
    std::size_t split = chunk_points;  // where later_base takes over
    bool has_base = false;             // set by the chunk's first timed entry
    std::vector<std::int16_t> narrow;  // used unless wide holds the entries
    std::vector<std::int64_t> wide;
    bool is_wide = false;
  };
  static std::int64_t x_ms(double x);
  void push(std::int64_t diff);  // diff == no_time: the point has none
  std::int64_t get(std::size_t i) const;
  std::vector<std::int64_t> flat() const;
  void assign(const std::vector<std::int64_t>& diffs);
  std::size_t total() const { return lead_ + size_; }

  std::optional<std::int64_t> base_;  // UTC ms at X = 0, from the first timed point
  std::size_t lead_ = 0;              // leading points without a time, not stored
  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;  // entries stored in the chunks, after the lead
};
