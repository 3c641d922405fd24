/*
 * Stores a line's points in fixed-size blocks added at the end as needed, with the X order kept on
 * insertion or restored by one final sort. Growth goes through push, which leaves the stored
 * points where they are; add_point then shifts the later ones along to open a gap, and
 * finish_append rebuilds the blocks in sorted order.
 */
#include "core/data/compact_chart.h"

#include <algorithm>
#include <numeric>

void Compact_line::push(double x, double y) {
  // Holds when every block is full, and also for an empty line (0 == 0): at size 4096 with one
  // block, the next point opens a second.
  if (size_ == blocks_.size() * block_points) blocks_.push_back(std::make_unique<Block>());
  at(size_) = Point{x, y};
  ++size_;
}

int Compact_line::add_point(double x, double y) {
  max_x_ = size_ == 0 ? x : std::max(max_x_, x);
  // Appended unless older than the last point; an older one goes before the first point whose
  // X is not below its own (rare: the points of a recording come in time order).
  std::size_t index = size_;
  if (size_ > 0 && x < at(size_ - 1).x) {
    std::size_t lo = 0, hi = size_;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (at(mid).x < x)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  }
  push(x, y);
  // push has made room for one more point; going from the end down copies each point before its
  // place is overwritten.
  for (std::size_t i = size_ - 1; i > index; --i) at(i) = at(i - 1);
  at(index) = Point{x, y};
  return static_cast<int>(index);
}

bool Compact_line::append_points(const double* x, const double* y, std::size_t n) {
  const double* last = size_ > 0 ? &at(size_ - 1).x : nullptr;
  if (!points_follow(last, x, n)) return false;
  if (n == 0) return true;
  max_x_ = size_ == 0 ? x[n - 1] : std::max(max_x_, x[n - 1]);
  for (std::size_t i = 0; i < n; ++i) push(x[i], y[i]);
  return true;
}

void Compact_line::clear() {
  blocks_.clear();
  size_ = 0;
  max_x_ = 0.0;
  unsorted_ = false;
}

void Compact_line::append_unsorted(double x, double y) {
  max_x_ = size_ == 0 ? x : std::max(max_x_, x);
  if (size_ > 0 && x < at(size_ - 1).x) unsorted_ = true;
  push(x, y);
}

void Compact_line::finish_append(std::vector<std::uint32_t>* order) {
  if (order) order->clear();
  if (!unsorted_) return;
  std::vector<std::uint32_t> perm(size_);
  std::iota(perm.begin(), perm.end(), 0u);
  std::stable_sort(perm.begin(), perm.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return at(a).x < at(b).x; });
  // The sorted copy needs its own blocks because the loop still reads the old ones through perm;
  // both sets are held until the function returns.
  std::vector<std::unique_ptr<Block>> sorted;
  sorted.reserve(blocks_.size());
  for (std::size_t i = 0; i < size_; ++i) {
    if (i % block_points == 0) sorted.push_back(std::make_unique<Block>());
    (*sorted.back())[i % block_points] = at(perm[i]);
  }
  blocks_.swap(sorted);
  unsorted_ = false;
  if (order) order->swap(perm);
}
