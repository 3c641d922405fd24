/*
 * Keeps a line's points in two parallel vectors, without drawing them. Points arrive either
 * through add_point and append_points, which place them in X order at once, or through
 * append_unsorted, which only notes a break in the order and leaves the sort to finish_append.
 * Each line counts itself into its chart on construction and out on destruction.
 */
#include "core/data/chart_line.h"

#include <algorithm>
#include <limits>
#include <numeric>

bool points_follow(const double* last, const double* x, std::size_t n) {
  // Written as "not below" so that a NaN fails: add_point alone knows where each line puts it.
  double before = last ? *last : -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(x[i] >= before)) return false;
    before = x[i];
  }
  return true;
}

In_memory_line::In_memory_line(In_memory_chart& chart) : chart_(chart) { ++chart_.live_; }

In_memory_line::~In_memory_line() { --chart_.live_; }

int In_memory_line::add_point(double x, double y) {
  max_x_ = xs_.empty() ? x : std::max(max_x_, x);
  // The same order as the drawn line: appended unless older than the last point.
  auto at = xs_.end();
  // With X of 1, 2, 2, 3, a new 2 lands at index 1, before its equals, while a new 3 is appended
  // after the old one.
  if (!xs_.empty() && x < xs_.back()) at = std::lower_bound(xs_.begin(), xs_.end(), x);
  const auto index = at - xs_.begin();
  xs_.insert(at, x);
  ys_.insert(ys_.begin() + index, y);
  return static_cast<int>(index);
}

bool In_memory_line::append_points(const double* x, const double* y, std::size_t n) {
  if (!points_follow(xs_.empty() ? nullptr : &xs_.back(), x, n)) return false;
  if (n == 0) return true;
  // points_follow has passed, so the last X of the batch is its largest.
  max_x_ = xs_.empty() ? x[n - 1] : std::max(max_x_, x[n - 1]);
  xs_.insert(xs_.end(), x, x + n);
  ys_.insert(ys_.end(), y, y + n);
  return true;
}

void In_memory_line::clear() {
  xs_.clear();
  ys_.clear();
  max_x_ = 0.0;
  // An emptied line is in order again, so the next finish_append has nothing to sort unless new
  // points break the order.
  unsorted_ = false;
}

void In_memory_line::reserve(std::size_t points) {
  xs_.reserve(xs_.size() + points);
  ys_.reserve(ys_.size() + points);
}

void In_memory_line::append_unsorted(double x, double y) {
  max_x_ = xs_.empty() ? x : std::max(max_x_, x);
  if (!xs_.empty() && x < xs_.back()) unsorted_ = true;
  xs_.push_back(x);
  ys_.push_back(y);
}

void In_memory_line::finish_append(std::vector<std::uint32_t>* order) {
  if (order) order->clear();
  if (unsorted_) {
    std::vector<std::uint32_t> perm(xs_.size());
    std::iota(perm.begin(), perm.end(), 0u);
    // For X of 3, 1, 2 perm becomes 1, 2, 0: each new place holds the old index to copy from, for
    // X and Y alike.
    std::stable_sort(perm.begin(), perm.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return xs_[a] < xs_[b]; });
    std::vector<double> xs(xs_.size()), ys(ys_.size());
    for (std::size_t i = 0; i < perm.size(); ++i) {
      xs[i] = xs_[perm[i]];
      ys[i] = ys_[perm[i]];
    }
    xs_.swap(xs);
    ys_.swap(ys);
    if (order) order->swap(perm);
    unsorted_ = false;
  }
  xs_.shrink_to_fit();
  ys_.shrink_to_fit();
}

void In_memory_line::click(int index) {
  if (handler_) handler_(*this, index);
}

std::unique_ptr<Chart_line> In_memory_chart::create_line() {
  return std::make_unique<In_memory_line>(*this);
}
