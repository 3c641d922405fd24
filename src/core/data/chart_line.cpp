#include "core/data/chart_line.h"

#include <algorithm>

In_memory_line::In_memory_line(In_memory_chart& chart) : chart_(chart) { ++chart_.live_; }

In_memory_line::~In_memory_line() { --chart_.live_; }

int In_memory_line::add_point(double x, double y) {
  max_x_ = xs_.empty() ? x : std::max(max_x_, x);
  // The same order as the drawn line: appended unless older than the last point.
  auto at = xs_.end();
  if (!xs_.empty() && x < xs_.back()) at = std::lower_bound(xs_.begin(), xs_.end(), x);
  const auto index = at - xs_.begin();
  xs_.insert(at, x);
  ys_.insert(ys_.begin() + index, y);
  return static_cast<int>(index);
}

void In_memory_line::clear() {
  xs_.clear();
  ys_.clear();
  max_x_ = 0.0;
}

void In_memory_line::click(int index) {
  if (handler_) handler_(*this, index);
}

std::unique_ptr<Chart_line> In_memory_chart::create_line() {
  return std::make_unique<In_memory_line>(*this);
}
