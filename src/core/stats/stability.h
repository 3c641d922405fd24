#pragma once
// Whether a line has settled: the figures of its last W minutes (mean, standard deviation,
// peak-to-peak, least-squares slope, number of points), kept up to date in O(1) amortised per
// point, and the judgement "stable" against a graph's own bounds. GUI thread only.
//
// The running sums are Welford's (centred on the running means) with exact removal; they are
// rebuilt from the kept points each time as many points have left as the window holds, so
// rounding cannot pile up however long a recording runs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/data/data_series.h"

struct Stability_figures {
  std::size_t n = 0;
  double mean = 0;
  double sd = 0;  // sample standard deviation (n - 1); 0 below two points
  double peak_to_peak = 0;
  double slope_per_h = 0;  // least squares, value units per hour; 0 below two distinct times
  double span_s = 0;       // newest minus oldest time kept
};

// The last `window_s` seconds of one line. Times in seconds, not decreasing (an older point is
// ignored); a NaN value is ignored.
class Stability_window {
 public:
  explicit Stability_window(double window_s = 600);

  void add(double t_s, double y);
  void clear();
  void set_window(double window_s);  // clears
  double window_s() const { return window_s_; }
  Stability_figures figures() const;
  // The window has been full: the first point since the last clear is at least W old.
  bool full() const { return n_ > 0 && newest_t_ - first_t_ >= window_s_; }

 private:
  struct Point {
    double t, y;
  };
  struct Extreme {
    std::uint64_t seq;
    double y;
  };
  void push(double t, double y);
  void pop();
  void rebuild();
  const Point& at(std::size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }

  double window_s_;
  // Ring of the kept points; its size is a power of two.
  std::vector<Point> ring_;
  std::size_t head_ = 0, n_ = 0;
  std::uint64_t pushed_ = 0;            // sequence number of the next point
  double origin_t_ = 0, origin_y_ = 0;  // times and values are kept relative to them
  double first_t_ = 0, newest_t_ = 0;
  // Welford sums over the kept points.
  double mean_t_ = 0, mean_y_ = 0, m2_t_ = 0, m2_y_ = 0, c_ty_ = 0;
  std::size_t removed_ = 0;  // since the last rebuild
  // Monotonic queues of the window's minimum and maximum (sequence numbers ascending).
  std::vector<Extreme> min_q_, max_q_;
  std::size_t min_head_ = 0, max_head_ = 0;
};

// A graph's bounds: the window in minutes, the largest standard deviation and the largest drift
// over the window (|slope| × W), each empty for "not judged".
struct Stability_config {
  double window_min = 10;
  std::optional<double> max_sd;
  std::optional<double> max_drift;
  bool judged() const { return max_sd.has_value() || max_drift.has_value(); }
  bool operator==(const Stability_config&) const = default;
};

// True when the figures meet the bounds: a full window of at least three points, sd ≤ S and
// |slope| × W ≤ D for the bounds given; false when nothing is judged.
bool is_stable(const Stability_figures& f, bool full, const Stability_config& c);

// The window of every graph fed, with its bounds and its last verdict.
class Stability_watch {
 public:
  struct Change {
    enum Kind { none, became_stable, became_unstable } kind = none;
  };

  // A point of a graph at `t_days` (record time). Returns a change of verdict.
  Change add(Series_id id, double t_days, double y);
  void set_config(Series_id id, const Stability_config& c);
  Stability_config config(Series_id id) const;
  // Graphs whose bounds differ from the defaults, ordered by id.
  std::vector<std::pair<Series_id, Stability_config>> all_configs() const;
  std::optional<Stability_figures> figures(Series_id id) const;
  bool stable(Series_id id) const;
  void erase(Series_id id);
  // A new recording or cleared values: every window starts empty (the bounds stay).
  void clear();

 private:
  struct Entry {
    Stability_config config;
    Stability_window window{600};
    bool stable = false;
  };
  struct Id_hash {
    std::size_t operator()(Series_id id) const noexcept {
      return (static_cast<std::size_t>(id.address) << 8) ^
             static_cast<std::size_t>(static_cast<std::uint32_t>(id.value_number));
    }
  };
  std::unordered_map<Series_id, Entry, Id_hash> entries_;
};

namespace Ksv {
// "stable: 0000001A-T sd 0.0004 slope 0.0002/h" (or "unstable: ...") without the caption's
// own text: `caption` is the graph's caption.
std::string stability_log_line(bool stable, const std::string& caption, const Stability_figures& f);
// A figure with three significant digits, "." as the decimal point.
std::string format_figure(double v);
}  // namespace Ksv
