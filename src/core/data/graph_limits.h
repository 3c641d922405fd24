#pragma once
// Optional lower and upper limits per graph, and the alarm state they give: a value outside
// its limits raises the alarm once per crossing; a value back inside clears it. Keyed by the
// graph's Series_id, kept in [Limits] of ksvmon.ini as "(00001a 2)=low;high" (an empty side for
// none). GUI thread only; a check is O(1) on average.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/data_series.h"

struct Limit_pair {
  std::optional<double> low, high;
  bool none() const { return !low && !high; }
  bool operator==(const Limit_pair&) const = default;
};

namespace Ksv {
// "low;high" with the shortest text of each number, an empty side for none.
std::string format_limits(const Limit_pair& limits);
// The reverse; false (and `out` untouched) unless both sides are empty or numbers with "." in
// Ranges::limit, exactly one ";" between them, and low is not above high.
bool parse_limits(std::string_view text, Limit_pair& out);
// "0000001A-R" / "0000001A-T": a linked graph as the window and the log name it; empty for an
// unlinked one.
std::string series_caption(Series_id id);
// "(00001a 2)": the id as the graph data file writes it.
std::string limits_key(Series_id id);
bool parse_limits_key(std::string_view text, Series_id& out);
// The shortest text that reads back as the same number ("25.3", "100", "-1.5e-07").
std::string format_number(double value);
std::string format_number(float value);
}  // namespace Ksv

class Graph_limits {
 public:
  enum class Side { inside, below, above };
  struct Change {
    enum Kind { none, raised, cleared } kind = none;
    Side side = Side::inside;  // for raised: which limit was crossed
    double limit = 0;          // for raised: that limit
  };

  // Sets the limits of a graph; limits with no side remove the entry. The alarm state is judged
  // again against the last value checked, and the change is returned (raised or cleared).
  Change set(Series_id id, const Limit_pair& limits);
  // The limits of a graph, or none.
  Limit_pair get(Series_id id) const;
  // Forgets the limits and the alarm of a graph (deleted, or relinked to another value).
  void erase(Series_id id);
  // Every graph with limits.
  std::vector<std::pair<Series_id, Limit_pair>> all() const;
  bool empty() const { return entries_.empty(); }

  // Judges a new value of a graph; a NaN changes nothing.
  Change check(Series_id id, double value);
  bool alarmed(Series_id id) const;
  // Forgets every alarm state (the limits stay): a new recording judges afresh.
  void reset_alarms();

 private:
  struct Entry {
    Limit_pair limits;
    Side side = Side::inside;
    std::optional<double> last;
  };
  struct Id_hash {
    std::size_t operator()(Series_id id) const noexcept {
      return (static_cast<std::size_t>(id.address) << 8) ^
             static_cast<std::size_t>(static_cast<std::uint32_t>(id.value_number));
    }
  };
  static Change judge(Entry& e, double value);

  std::unordered_map<Series_id, Entry, Id_hash> entries_;
};
