#include "core/data/point_times.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t no_time32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t no_time64 = std::numeric_limits<std::int64_t>::min();

}  // namespace

std::int64_t Point_times::x_ms(double x) {
  // X is elapsed days; anything absurd (not finite, beyond some million years) predicts nothing,
  // the same way on insert and on lookup.
  const double ms = x * 86400000.0;
  if (!std::isfinite(ms) || std::fabs(ms) > 1e15) return 0;
  return std::llround(ms);
}

void Point_times::insert(int index, int count_before, double x,
                         std::optional<std::int64_t> utc_ms) {
  if (!base_) {
    if (!utc_ms) return;  // still no point has a time: nothing to keep
    base_ = *utc_ms - x_ms(x);
    narrow_.assign(static_cast<std::size_t>(count_before), no_time32);
  }
  std::int64_t diff = no_time64;
  if (utc_ms) {
    diff = *utc_ms - *base_ - x_ms(x);
    if (diff == no_time64) diff = no_time64 + 1;  // keep the marker free; 1 ms off at -292 My
  }
  if (wide_.empty() && utc_ms &&
      (diff <= no_time32 || diff > std::numeric_limits<std::int32_t>::max())) {
    wide_.reserve(narrow_.capacity() + 1);
    for (const std::int32_t d : narrow_) wide_.push_back(d == no_time32 ? no_time64 : d);
    narrow_.clear();
    narrow_.shrink_to_fit();
  }
  const auto pos = static_cast<std::ptrdiff_t>(index);
  if (!wide_.empty()) {
    wide_.insert(wide_.begin() + pos, diff);
  } else {
    narrow_.insert(narrow_.begin() + pos, utc_ms ? static_cast<std::int32_t>(diff) : no_time32);
  }
}

void Point_times::clear() {
  base_.reset();
  narrow_ = {};
  wide_ = {};
}

std::optional<std::int64_t> Point_times::at(int index, double x) const {
  if (!base_ || index < 0) return std::nullopt;
  const auto i = static_cast<std::size_t>(index);
  std::int64_t diff;
  if (!wide_.empty()) {
    if (i >= wide_.size() || wide_[i] == no_time64) return std::nullopt;
    diff = wide_[i];
  } else {
    if (i >= narrow_.size() || narrow_[i] == no_time32) return std::nullopt;
    diff = narrow_[i];
  }
  return *base_ + x_ms(x) + diff;
}

std::size_t Point_times::capacity_bytes() const {
  return narrow_.capacity() * sizeof(std::int32_t) + wide_.capacity() * sizeof(std::int64_t);
}
