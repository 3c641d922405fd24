#pragma once
// Per graph: a warning and an alarm level (each an optional lower and upper limit), a hold time
// and a hysteresis, and the state they give. A value must stay beyond a level for the hold time
// (on the caller's monotonic clock) before the level is raised, so one noisy point raises
// nothing; a raised level clears once the value is back inside by the hysteresis. Each raise
// and clear is returned once; an acknowledged level stays raised but is no longer "shown" until
// it clears and is raised again. Keyed by the graph's Series_id; the alarm level is kept in
// [Limits] of ksvmon.ini as "(00001a 2)=low;high" (an empty side for none), the rest in keys
// beside it. GUI thread only; a check is O(1) on average.
#include <array>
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

// What a graph's limits are set to. Limits stay within Ranges::limit; hold and hysteresis are
// not negative.
struct Limit_config {
  Limit_pair warning;
  Limit_pair alarm;  // the level of the plain "(00001a 2)=low;high" entry
  double hold_s = 10;
  double hysteresis = 0;
  // No level on either side: the graph has no limits.
  bool none() const { return warning.none() && alarm.none(); }
  bool operator==(const Limit_config&) const = default;
};

class Graph_limits {
 public:
  enum class Side { inside, below, above };
  enum class Level { warning, alarm };
  struct Change {
    enum Kind { none, raised, cleared } kind = none;
    Level level = Level::alarm;
    Side side = Side::inside;  // the limit crossed (for a clear: the one it was raised for)
    double limit = 0;          // that limit
  };
  using Changes = std::vector<Change>;

  // Sets the limits of a graph; a config without levels removes the entry (a raised level is
  // cleared). The state is judged again against the last value checked at `now_ms`: a level no
  // longer crossed clears at once, a newly crossed one starts its hold.
  Changes set_config(Series_id id, const Limit_config& config, std::uint64_t now_ms);
  // The limits of a graph; the defaults when it has none.
  Limit_config config(Series_id id) const;
  // The alarm level alone (the other settings kept, or the defaults for a new entry).
  Changes set(Series_id id, const Limit_pair& alarm, std::uint64_t now_ms);
  Limit_pair get(Series_id id) const { return config(id).alarm; }
  // Forgets the limits and the state of a graph (deleted, or relinked to another value).
  void erase(Series_id id);
  // Every graph with limits, ordered by id.
  std::vector<std::pair<Series_id, Limit_config>> all() const;
  bool empty() const { return entries_.empty(); }

  // Judges a new value of a graph measured at `now_ms`; a NaN changes nothing. A clear comes
  // before a raise; a warning raised together with the alarm is not told on its own.
  Changes check(Series_id id, double value, std::uint64_t now_ms);
  // The alarm level is raised.
  bool alarmed(Series_id id) const { return raised(id, Level::alarm); }
  bool raised(Series_id id, Level level) const;
  // The highest level raised and not acknowledged, if any.
  std::optional<Level> shown(Series_id id) const;
  // The user saw it: the raised levels of the graph are no longer shown. False when nothing
  // raised was waiting for it.
  bool acknowledge(Series_id id);
  // Forgets every state (the limits stay): a new recording judges afresh.
  void reset_alarms();

 private:
  struct Detector {
    Side raised = Side::inside;
    Side pending = Side::inside;  // beyond the level, waiting for the hold
    std::uint64_t since_ms = 0;
    bool acknowledged = false;
  };
  struct Entry {
    Limit_config config;
    std::array<Detector, 2> levels;  // by Level
    std::optional<double> last;
  };
  struct Id_hash {
    std::size_t operator()(Series_id id) const noexcept {
      return (static_cast<std::size_t>(id.address) << 8) ^
             static_cast<std::size_t>(static_cast<std::uint32_t>(id.value_number));
    }
  };
  static Changes judge(Entry& e, double value, std::uint64_t now_ms);

  std::unordered_map<Series_id, Entry, Id_hash> entries_;
};
