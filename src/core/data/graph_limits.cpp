/*
 * Turns the values measured for a graph into raises and clears of its warning and alarm levels,
 * and converts limits and graph ids to and from text. A value enters through check, which stores
 * it as the entry's last value and hands it to judge, where the detectors of both levels are
 * updated. set_config swaps the limits and runs judge again on that stored value, so new settings
 * take effect without waiting for a measurement. A graph without levels has no entry, and checking
 * it does nothing.
 */
#include "core/data/graph_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/settings/setting_ranges.h"

namespace Ksv {

namespace {

bool parse_side(std::string_view s, std::optional<double>& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // An empty side is valid and means no limit, so ";" parses to a pair without limits.
  if (s.empty()) {
    out.reset();
    return true;
  }
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole side must be consumed: "12x" stops at the x and is refused.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !Ranges::limit.contains(v))
    return false;
  out = v;
  return true;
}

}  // namespace

std::string format_number(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Kept apart from the double overload because widening first would show the float's rounding:
// 25.3f would print as 25.299999237060547.
std::string format_number(float value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string format_limits(const Limit_pair& limits) {
  std::string out;
  if (limits.low) out += format_number(*limits.low);
  out += ';';
  if (limits.high) out += format_number(*limits.high);
  return out;
}

bool parse_limits(std::string_view text, Limit_pair& out) {
  const auto semi = text.find(';');
  if (semi == std::string_view::npos || text.find(';', semi + 1) != std::string_view::npos)
    return false;
  // Parsed into a local pair so that a bad second side leaves the caller's limits untouched.
  Limit_pair l;
  if (!parse_side(text.substr(0, semi), l.low) || !parse_side(text.substr(semi + 1), l.high))
    return false;
  // Equal limits pass: "20;20" is accepted, "30;10" is not.
  if (l.low && l.high && *l.low > *l.high) return false;
  out = l;
  return true;
}

std::string series_caption(Series_id id) {
  if (id.value_number != Series_id::r_value && id.value_number != Series_id::t_value) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X-%c", static_cast<unsigned>(id.address),
                id.value_number == Series_id::r_value ? 'R' : 'T');
  return buf;
}

std::string limits_key(Series_id id) {
  char buf[32];
  // Six digits is only the minimum width; a larger address takes up to eight and still fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "(%06x %d)", id.address, id.value_number);
  return buf;
}

bool parse_limits_key(std::string_view text, Series_id& out) {
  // Five characters is the shortest key, as in "(a 2)".
  if (text.size() < 5 || text.front() != '(' || text.back() != ')') return false;
  text = text.substr(1, text.size() - 2);
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view a = text.substr(0, space), n = text.substr(space + 1);
  Series_id id;
  auto r = std::from_chars(a.data(), a.data() + a.size(), id.address, 16);
  if (a.empty() || r.ec != std::errc() || r.ptr != a.data() + a.size()) return false;
  // The number is not checked against the R and T values, so "(00001a 7)" parses too. A second
  // space fails, since from_chars skips none.
  r = std::from_chars(n.data(), n.data() + n.size(), id.value_number);
  if (n.empty() || r.ec != std::errc() || r.ptr != n.data() + n.size()) return false;
  out = id;
  return true;
}

}  // namespace Ksv

namespace {

using Side = Graph_limits::Side;

// A value equal to a limit counts as inside. The limit is written only when one is crossed.
Side beyond(const Limit_pair& l, double value, double& limit) {
  if (l.low && value < *l.low) {
    limit = *l.low;
    return Side::below;
  }
  if (l.high && value > *l.high) {
    limit = *l.high;
    return Side::above;
  }
  return Side::inside;
}

// Back inside by the hysteresis, or the limit it was raised for is gone.
bool back_inside(const Limit_pair& l, Side raised, double value, double hysteresis) {
  // With a high limit of 30 and a hysteresis of 0.5, a raised level holds at 29.8 and clears at
  // 29.5.
  if (raised == Side::above) return !l.high || value <= *l.high - hysteresis;
  return !l.low || value >= *l.low + hysteresis;
}

double limit_of(const Limit_pair& l, Side side) {
  const std::optional<double>& v = side == Side::above ? l.high : l.low;
  // The limit may have been removed while its level was raised; the clear then reports 0.
  return v.value_or(0.0);
}

}  // namespace

// Runs each level through inside, pending and raised, and returns what changed. The entry's config
// must already be the one to judge by, and now_ms must not run backwards, because the elapsed time
// is an unsigned difference.
Graph_limits::Changes Graph_limits::judge(Entry& e, double value, std::uint64_t now_ms) {
  Changes out;
  const auto hold_ms = static_cast<std::uint64_t>(std::llround(e.config.hold_s * 1000.0));
  bool alarm_raised_now = false;
  // The alarm first, so that a warning raised by the same value is folded into it.
  for (const Level level : {Level::alarm, Level::warning}) {
    Detector& d = e.levels[static_cast<std::size_t>(level)];
    const Limit_pair& l = level == Level::alarm ? e.config.alarm : e.config.warning;
    if (d.raised != Side::inside) {
      // Still raised: no new hold is started and nothing is reported again.
      if (!back_inside(l, d.raised, value, e.config.hysteresis)) continue;
      out.push_back({Change::cleared, level, d.raised, limit_of(l, d.raised)});
      d.raised = Side::inside;
      d.acknowledged = false;
      // There is no continue after a clear, so a value that jumps from above the high limit to
      // below the low one clears the first side and starts the hold for the other in the same
      // call.
      d.pending = Side::inside;
    }
    double limit = 0;
    const Side side = beyond(l, value, limit);
    // A change of side restarts the hold, and so does one value back inside. With a 10 s hold,
    // beyond at 0 s, inside at 6 s and beyond at 7 s raises at 17 s at the earliest.
    if (side != d.pending) {
      d.pending = side;
      d.since_ms = now_ms;
    }
    // With a hold of 0 the difference 0 is not less than 0, so the first value beyond raises at
    // once.
    if (side == Side::inside || now_ms - d.since_ms < hold_ms) continue;
    d.raised = side;
    d.pending = Side::inside;
    if (level == Level::alarm) alarm_raised_now = true;
    // Raised silently beside the alarm: the alarm says more.
    if (level == Level::warning && alarm_raised_now) continue;
    out.push_back({Change::raised, level, side, limit});
  }
  return out;
}

Graph_limits::Changes Graph_limits::set_config(Series_id id, const Limit_config& config,
                                               std::uint64_t now_ms) {
  auto it = entries_.find(id);
  if (config.none()) {
    Changes out;
    if (it == entries_.end()) return out;
    // The clears are collected before the erase, while the old limits they report still exist.
    for (const Level level : {Level::alarm, Level::warning}) {
      const Detector& d = it->second.levels[static_cast<std::size_t>(level)];
      const Limit_pair& l =
          level == Level::alarm ? it->second.config.alarm : it->second.config.warning;
      if (d.raised != Side::inside)
        out.push_back({Change::cleared, level, d.raised, limit_of(l, d.raised)});
    }
    entries_.erase(it);
    return out;
  }
  if (it == entries_.end()) it = entries_.emplace(id, Entry{}).first;
  Entry& e = it->second;
  e.config = config;
  // A new level starts its own hold; a raised one is judged by its new limits.
  for (Detector& d : e.levels) d.pending = Side::inside;
  // Without a last value no level can be raised, so there is nothing to judge until the next
  // check.
  return e.last ? judge(e, *e.last, now_ms) : Changes{};
}

Limit_config Graph_limits::config(Series_id id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? Limit_config{} : it->second.config;
}

// Goes through set_config, so an empty alarm pair removes the entry if there is no warning level
// either.
Graph_limits::Changes Graph_limits::set(Series_id id, const Limit_pair& alarm,
                                        std::uint64_t now_ms) {
  Limit_config c = config(id);
  c.alarm = alarm;
  return set_config(id, c, now_ms);
}

// Unlike set_config with an empty config, this reports no clear for a raised level.
void Graph_limits::erase(Series_id id) { entries_.erase(id); }

std::vector<std::pair<Series_id, Limit_config>> Graph_limits::all() const {
  std::vector<std::pair<Series_id, Limit_config>> out;
  out.reserve(entries_.size());
  for (const auto& [id, e] : entries_) out.emplace_back(id, e.config);
  // The map has no useful order; sorting by address, then value number, makes the result
  // repeatable.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.first.address != b.first.address ? a.first.address < b.first.address
                                              : a.first.value_number < b.first.value_number;
  });
  return out;
}

Graph_limits::Changes Graph_limits::check(Series_id id, double value, std::uint64_t now_ms) {
  // Must come before the value is stored: a NaN compares as beyond neither limit, so judging it
  // would cancel a pending hold.
  if (std::isnan(value)) return {};
  const auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  it->second.last = value;
  return judge(it->second, value, now_ms);
}

bool Graph_limits::raised(Series_id id, Level level) const {
  const auto it = entries_.find(id);
  return it != entries_.end() &&
         it->second.levels[static_cast<std::size_t>(level)].raised != Side::inside;
}

std::optional<Graph_limits::Level> Graph_limits::shown(Series_id id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  // Alarm first, so it hides a warning; once only the alarm is acknowledged, an unacknowledged
  // warning is returned instead.
  for (const Level level : {Level::alarm, Level::warning}) {
    const Detector& d = it->second.levels[static_cast<std::size_t>(level)];
    if (d.raised != Side::inside && !d.acknowledged) return level;
  }
  return std::nullopt;
}

bool Graph_limits::acknowledge(Series_id id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  bool any = false;
  // Covers both levels, including a warning that was raised silently beside the alarm.
  for (Detector& d : it->second.levels)
    if (d.raised != Side::inside && !d.acknowledged) {
      d.acknowledged = true;
      any = true;
    }
  return any;
}

void Graph_limits::reset_alarms() {
  for (auto& [id, e] : entries_) {
    e.levels = {};
    // The last value goes too, or a later set_config would judge the new recording by a value from
    // the old one.
    e.last.reset();
  }
}
