/*
 * Keeps the wall-clock time of points as small differences from the time their X predicts. insert
 * takes the difference from a common base and push packs it into a chunk; at adds base, X and
 * difference together again. Chunks hold 16-bit offsets and turn to 64-bit values when these no
 * longer suffice. Untimed points at the front are only counted, in lead_.
 */
#include "core/data/point_times.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The lowest value marks a point without a time, leaving -32767 to 32767 for offsets.
constexpr std::int16_t no_time16 = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::min();

}  // namespace

std::int64_t Point_times::x_ms(double x) {
  // X is elapsed days; anything absurd (not finite, beyond some million years) predicts nothing,
  // the same way on insert and on lookup.
  const double ms = x * 86400000.0;
  // Predicting 0 loses nothing: the difference then carries the whole offset, and at adds the same
  // 0.
  if (!std::isfinite(ms) || std::fabs(ms) > 1e15) return 0;
  return std::llround(ms);
}

void Point_times::push(std::int64_t diff) {
  if (size_ % chunk_points == 0) {
    chunks_.emplace_back();
    // Later chunks are allocated whole; the first grows as small graphs need.
    if (chunks_.size() > 1) chunks_.back().narrow.reserve(chunk_points);
  }
  Chunk& c = chunks_.back();
  ++size_;
  if (c.is_wide) {
    c.wide.push_back(diff);
    return;
  }
  // The first timed point of the chunk sets its base, so its own offset is 0.
  if (diff != no_time && !c.has_base) {
    c.base = diff;
    c.has_base = true;
  }
  if (diff == no_time) {
    c.narrow.push_back(no_time16);
    return;
  }
  auto fits = [](std::int64_t rel) {
    return rel > no_time16 && rel <= std::numeric_limits<std::int16_t>::max();
  };
  const std::size_t k = c.narrow.size();
  const bool later = k >= c.split;
  if (fits(diff - (later ? c.later_base : c.base))) {
    c.narrow.push_back(static_cast<std::int16_t>(diff - (later ? c.later_base : c.base)));
    return;
  }
  // The first jump out of range, such as a clock set by an hour, starts a second base. Differences
  // 5, 7, 3600000 are stored as 0, 2 and, from split 2 on, 0 against 3600000.
  if (!later) {
    c.split = k;
    c.later_base = diff;
    c.narrow.push_back(0);
    return;
  }
  // A second jump in the same chunk: every offset is resolved with the base of its slot, and the
  // chunk stays wide from here on.
  c.wide.reserve(chunks_.size() > 1 ? chunk_points : c.narrow.capacity() + 1);
  for (std::size_t i = 0; i < k; ++i) {
    const std::int16_t d = c.narrow[i];
    c.wide.push_back(d == no_time16 ? no_time : (i >= c.split ? c.later_base : c.base) + d);
  }
  c.wide.push_back(diff);
  c.narrow = {};
  c.is_wide = true;
}

std::int64_t Point_times::get(std::size_t i) const {
  if (i < lead_) return no_time;
  i -= lead_;
  const Chunk& c = chunks_[i / chunk_points];
  const std::size_t k = i % chunk_points;
  if (c.is_wide) return c.wide[k];
  const std::int16_t d = c.narrow[k];
  return d == no_time16 ? no_time : (k >= c.split ? c.later_base : c.base) + d;
}

std::vector<std::int64_t> Point_times::flat() const {
  std::vector<std::int64_t> out;
  out.reserve(total());
  for (std::size_t i = 0; i < total(); ++i) out.push_back(get(i));
  return out;
}

void Point_times::assign(const std::vector<std::int64_t>& diffs) {
  chunks_.clear();
  chunks_.shrink_to_fit();
  size_ = 0;
  // Leading untimed points become a count: none, none, 4, none gives a lead of 2 and two stored
  // entries.
  lead_ = static_cast<std::size_t>(
      std::find_if(diffs.begin(), diffs.end(), [](std::int64_t d) { return d != no_time; }) -
      diffs.begin());
  chunks_.reserve((diffs.size() - lead_ + chunk_points - 1) / chunk_points);
  for (std::size_t i = lead_; i < diffs.size(); ++i) push(diffs[i]);
}

void Point_times::insert(int index, int count_before, double x,
                         std::optional<std::int64_t> utc_ms) {
  if (!base_) {
    if (!utc_ms) return;  // still no point has a time: nothing to keep
    // The base makes the first difference 0: at X 0.5 (43200000 ms) and time 100000000 it is
    // 56800000. A later point at X 0.75 and time 121600030 then stores 30.
    base_ = *utc_ms - x_ms(x);
    // The points already there had no time, so they all become lead.
    lead_ = static_cast<std::size_t>(std::max(count_before, 0));
  }
  std::int64_t diff = no_time;
  if (utc_ms) {
    diff = *utc_ms - *base_ - x_ms(x);
    if (diff == no_time) diff = no_time + 1;  // keep the marker free; 1 ms off at -292 My
  }
  const auto pos = static_cast<std::size_t>(index);
  if (pos >= total()) {
    // While nothing is stored, an untimed point at the end needs only the count.
    if (diff == no_time && size_ == 0)
      ++lead_;
    else
      push(diff);
    return;
  }
  if (diff == no_time && pos <= lead_) {
    ++lead_;  // an untimed point among the untimed ones
    return;
  }
  // An older point measured live: rare, so the chunks are simply rebuilt.
  std::vector<std::int64_t> all = flat();
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(pos), diff);
  assign(all);
}

void Point_times::fill_to(int count) {
  if (!base_) return;
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  // With nothing stored yet the lead grows instead of writing markers. A smaller count never
  // removes points.
  if (size_ == 0 && n > lead_) lead_ = n;
  while (total() < n) push(no_time);
}

// order[i] is the old index of the point that moves to i: {2, 0, 1} turns a, b, c into c, a, b.
// The X values must be moved the same way, since each difference belongs to its point's X.
void Point_times::permute(const std::vector<std::uint32_t>& order) {
  if (!base_ || order.size() != total()) return;
  const std::vector<std::int64_t> old = flat();
  std::vector<std::int64_t> moved(old.size());
  for (std::size_t i = 0; i < order.size(); ++i) moved[i] = old[order[i]];
  assign(moved);
}

void Point_times::clear() {
  base_.reset();
  lead_ = 0;
  chunks_ = {};
  size_ = 0;
}

// x must be the X the point was inserted with, or the result shifts by the difference.
std::optional<std::int64_t> Point_times::at(int index, double x) const {
  if (!base_ || index < 0 || static_cast<std::size_t>(index) >= total()) return std::nullopt;
  const std::int64_t diff = get(static_cast<std::size_t>(index));
  if (diff == no_time) return std::nullopt;
  return *base_ + x_ms(x) + diff;
}

std::size_t Point_times::capacity_bytes() const {
  std::size_t bytes = chunks_.capacity() * sizeof(Chunk);
  for (const Chunk& c : chunks_) {
    bytes += c.narrow.capacity() * sizeof(std::int16_t) + c.wide.capacity() * sizeof(std::int64_t);
  }
  return bytes;
}
