/*
 * Judges whether a graph has settled. Stability_watch keeps one window per graph, passes each
 * point to it and compares the new figures with the graph's bounds, reporting only a change of
 * verdict. In the window, add drops points that are too old through pop, stores the new one
 * through push and now and then calls rebuild. The ring, the running sums and the two extreme
 * queues describe the same points relative to one origin, so a change to one must be matched in
 * the others.
 */
#include "core/stats/stability.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// The size must stay a power of two, since at wraps indexes with a mask; push therefore only
// doubles it.
Stability_window::Stability_window(double window_s) : window_s_(window_s), ring_(16) {}

void Stability_window::clear() {
  head_ = n_ = 0;
  mean_t_ = mean_y_ = m2_t_ = m2_y_ = c_ty_ = 0;
  removed_ = 0;
  min_q_.clear();
  max_q_.clear();
  min_head_ = max_head_ = 0;
}

void Stability_window::set_window(double window_s) {
  window_s_ = window_s;
  clear();
}

void Stability_window::add(double t_s, double y) {
  if (std::isnan(y) || std::isnan(t_s)) return;
  // True only for the first point after construction or clear. first_t_ does not follow the points
  // that leave, so full stays true once the window's length has passed, even across a gap that
  // empties the ring.
  if (n_ == 0) {
    origin_t_ = t_s;
    origin_y_ = y;
    first_t_ = 0;
  } else if (t_s - origin_t_ < newest_t_) {
    return;
  }
  const double t = t_s - origin_t_;
  newest_t_ = t;
  while (n_ > 0 && at(0).t < t - window_s_) pop();
  push(t, y - origin_y_);
  // A rebuild costs one pass over the kept points. With 200 kept it waits for 200 removals, and
  // the floor of 64 spares small windows from rebuilding at almost every point.
  if (removed_ >= std::max<std::size_t>(n_, 64)) rebuild();
}

void Stability_window::push(double t, double y) {
  if (n_ == ring_.size()) {
    std::vector<Point> bigger(ring_.size() * 2);
    for (std::size_t i = 0; i < n_; ++i) bigger[i] = at(i);
    ring_.swap(bigger);
    head_ = 0;
  }
  ring_[(head_ + n_) & (ring_.size() - 1)] = {t, y};
  ++n_;
  // The differences are taken before the means move; each sum then multiplies one old difference
  // by one new one.
  const double dt = t - mean_t_, dy = y - mean_y_;
  const double k = static_cast<double>(n_);
  mean_t_ += dt / k;
  mean_y_ += dy / k;
  m2_t_ += dt * (t - mean_t_);
  m2_y_ += dy * (y - mean_y_);
  c_ty_ += dt * (y - mean_y_);

  // An older point that is not below the new one can never be the minimum again, because it leaves
  // first. After 5, 3, 4 the minimum queue holds 3, 4 and the maximum queue 5, 4, so the live
  // fronts are the extremes.
  const std::uint64_t seq = pushed_++;
  while (min_q_.size() > min_head_ && min_q_.back().y >= y) min_q_.pop_back();
  min_q_.push_back({seq, y});
  while (max_q_.size() > max_head_ && max_q_.back().y <= y) max_q_.pop_back();
  max_q_.push_back({seq, y});
}

void Stability_window::pop() {
  const Point p = at(0);
  // Must be taken before n_ falls: with 10 points pushed and 4 kept, the oldest has number 6.
  const std::uint64_t seq = pushed_ - n_;
  head_ = (head_ + 1) & (ring_.size() - 1);
  --n_;
  ++removed_;
  if (n_ == 0) {
    mean_t_ = mean_y_ = m2_t_ = m2_y_ = c_ty_ = 0;
  } else {
    // Welford's step taken back: the means without the point, then the sums.
    const double k = static_cast<double>(n_);
    // Values 2 and 4 have mean 3 and sum 2. Removing 2 leaves k = 1, so the mean becomes 3 - (2 -
    // 3) = 4 and the sum 2 - (2 - 4) * (2 - 3) = 0. Rounding could push a sum of squares just
    // below zero, hence the floor, without which the square root would give NaN.
    const double mt = mean_t_ - (p.t - mean_t_) / k;
    const double my = mean_y_ - (p.y - mean_y_) / k;
    m2_t_ = std::max(0.0, m2_t_ - (p.t - mt) * (p.t - mean_t_));
    m2_y_ = std::max(0.0, m2_y_ - (p.y - my) * (p.y - mean_y_));
    c_ty_ -= (p.t - mt) * (p.y - mean_y_);
    mean_t_ = mt;
    mean_y_ = my;
  }
  // Numbers ascend in the queues, so only the front can belong to the leaving point; it may
  // already have been displaced by a later value.
  if (min_q_.size() > min_head_ && min_q_[min_head_].seq == seq) ++min_head_;
  if (max_q_.size() > max_head_ && max_q_[max_head_].seq == seq) ++max_head_;
  // The queues' dead fronts are dropped once they are half of the storage.
  for (auto* q : {&min_q_, &max_q_}) {
    std::size_t& h = q == &min_q_ ? min_head_ : max_head_;
    if (h > 32 && h * 2 > q->size()) {
      q->erase(q->begin(), q->begin() + static_cast<std::ptrdiff_t>(h));
      h = 0;
    }
  }
}

void Stability_window::rebuild() {
  removed_ = 0;
  // Times move to an origin near the window, so that they keep their precision.
  // Values likewise: their differences keep the digits a value near 100 Ohm would lose.
  const double shift = n_ > 0 ? at(0).t : 0.0, shift_y = n_ > 0 ? at(0).y : 0.0;
  for (std::size_t i = 0; i < n_; ++i) {
    Point& p = ring_[(head_ + i) & (ring_.size() - 1)];
    p.t -= shift;
    p.y -= shift_y;
  }
  // The queues hold values relative to the same origin as the ring. Unshifted, they would be
  // compared wrongly with the next point in push.
  for (auto* q : {&min_q_, &max_q_})
    for (Extreme& e : *q) e.y -= shift_y;
  origin_t_ += shift;
  origin_y_ += shift_y;
  first_t_ -= shift;
  newest_t_ -= shift;
  double st = 0, sy = 0;
  for (std::size_t i = 0; i < n_; ++i) {
    st += at(i).t;
    sy += at(i).y;
  }
  const double k = static_cast<double>(n_);
  mean_t_ = n_ > 0 ? st / k : 0;
  mean_y_ = n_ > 0 ? sy / k : 0;
  m2_t_ = m2_y_ = c_ty_ = 0;
  for (std::size_t i = 0; i < n_; ++i) {
    const double dt = at(i).t - mean_t_, dy = at(i).y - mean_y_;
    m2_t_ += dt * dt;
    m2_y_ += dy * dy;
    c_ty_ += dt * dy;
  }
}

Stability_figures Stability_window::figures() const {
  Stability_figures f;
  f.n = n_;
  if (n_ == 0) return f;
  f.mean = origin_y_ + mean_y_;
  f.sd = n_ > 1 ? std::sqrt(m2_y_ / static_cast<double>(n_ - 1)) : 0.0;
  // The origin cancels out in a difference, so only the mean needs it added back.
  f.peak_to_peak = max_q_[max_head_].y - min_q_[min_head_].y;
  f.slope_per_h = m2_t_ > 0 ? c_ty_ / m2_t_ * 3600.0 : 0.0;
  f.span_s = at(n_ - 1).t - at(0).t;
  return f;
}

bool is_stable(const Stability_figures& f, bool full, const Stability_config& c) {
  if (!c.judged() || !full || f.n < 3) return false;
  // Written as a negated comparison so that a NaN figure counts as not stable.
  if (c.max_sd && !(f.sd <= *c.max_sd)) return false;
  // A slope of 0.6 per hour over a 10 minute window is a drift of 0.1.
  if (c.max_drift && !(std::abs(f.slope_per_h) * c.window_min / 60.0 <= *c.max_drift)) return false;
  return true;
}

Stability_watch::Change Stability_watch::add(Series_id id, double t_days, double y) {
  // An unknown graph gets an entry with default bounds; these judge nothing, so its verdict stays
  // false while its figures are collected.
  Entry& e = entries_[id];
  e.window.add(t_days * 86400.0, y);
  const bool now = is_stable(e.window.figures(), e.window.full(), e.config);
  if (now == e.stable) return {};
  e.stable = now;
  return {now ? Change::became_stable : Change::became_unstable};
}

void Stability_watch::set_config(Series_id id, const Stability_config& c) {
  Entry& e = entries_[id];
  // Only a new length empties the window; new bounds are judged at once against the points already
  // kept, and the caller gets no Change for it.
  if (c.window_min != e.config.window_min) e.window.set_window(c.window_min * 60.0);
  e.config = c;
  e.stable = is_stable(e.window.figures(), e.window.full(), c);
}

Stability_config Stability_watch::config(Series_id id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? Stability_config{} : it->second.config;
}

std::vector<std::pair<Series_id, Stability_config>> Stability_watch::all_configs() const {
  std::vector<std::pair<Series_id, Stability_config>> out;
  for (const auto& [id, e] : entries_)
    if (!(e.config == Stability_config{})) out.emplace_back(id, e.config);
  // The hash map has no useful order, so the list is sorted by address, then value number.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.first.address != b.first.address ? a.first.address < b.first.address
                                              : a.first.value_number < b.first.value_number;
  });
  return out;
}

std::optional<Stability_figures> Stability_watch::figures(Series_id id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end() || it->second.window.figures().n == 0) return std::nullopt;
  return it->second.window.figures();
}

bool Stability_watch::stable(Series_id id) const {
  const auto it = entries_.find(id);
  return it != entries_.end() && it->second.stable;
}

void Stability_watch::erase(Series_id id) { entries_.erase(id); }

void Stability_watch::clear() {
  for (auto& [id, e] : entries_) {
    e.window.clear();
    e.stable = false;
  }
}

namespace Ksv {

std::string format_figure(double v) {
  // Not printf: the locale's decimal point must not reach the log.
  char buf[32];
  // 0.00041234 gives 0.000412, while 1234 gives 1.23e+03.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 3);
  return std::string(buf, r.ptr);
}

std::string stability_log_line(bool stable, const std::string& caption,
                               const Stability_figures& f) {
  return (stable ? "stable: " : "unstable: ") + caption + " sd " + format_figure(f.sd) + " slope " +
         format_figure(f.slope_per_h) + "/h";
}

}  // namespace Ksv
