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
  if (s.empty()) {
    out.reset();
    return true;
  }
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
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
  Limit_pair l;
  if (!parse_side(text.substr(0, semi), l.low) || !parse_side(text.substr(semi + 1), l.high))
    return false;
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
  std::snprintf(buf, sizeof buf, "(%06x %d)", id.address, id.value_number);
  return buf;
}

bool parse_limits_key(std::string_view text, Series_id& out) {
  if (text.size() < 5 || text.front() != '(' || text.back() != ')') return false;
  text = text.substr(1, text.size() - 2);
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view a = text.substr(0, space), n = text.substr(space + 1);
  Series_id id;
  auto r = std::from_chars(a.data(), a.data() + a.size(), id.address, 16);
  if (a.empty() || r.ec != std::errc() || r.ptr != a.data() + a.size()) return false;
  r = std::from_chars(n.data(), n.data() + n.size(), id.value_number);
  if (n.empty() || r.ec != std::errc() || r.ptr != n.data() + n.size()) return false;
  out = id;
  return true;
}

}  // namespace Ksv

Graph_limits::Change Graph_limits::judge(Entry& e, double value) {
  Side side = Side::inside;
  double limit = 0;
  if (e.limits.low && value < *e.limits.low) {
    side = Side::below;
    limit = *e.limits.low;
  } else if (e.limits.high && value > *e.limits.high) {
    side = Side::above;
    limit = *e.limits.high;
  }
  Change c;
  if (side == e.side) return c;
  e.side = side;
  c.kind = side == Side::inside ? Change::cleared : Change::raised;
  c.side = side;
  c.limit = limit;
  return c;
}

Graph_limits::Change Graph_limits::set(Series_id id, const Limit_pair& limits) {
  auto it = entries_.find(id);
  if (limits.none()) {
    if (it == entries_.end()) return {};
    const bool was = it->second.side != Side::inside;
    entries_.erase(it);
    Change c;
    if (was) c.kind = Change::cleared;
    return c;
  }
  if (it == entries_.end()) it = entries_.emplace(id, Entry{}).first;
  Entry& e = it->second;
  e.limits = limits;
  return e.last ? judge(e, *e.last) : Change{};
}

Limit_pair Graph_limits::get(Series_id id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? Limit_pair{} : it->second.limits;
}

void Graph_limits::erase(Series_id id) { entries_.erase(id); }

std::vector<std::pair<Series_id, Limit_pair>> Graph_limits::all() const {
  std::vector<std::pair<Series_id, Limit_pair>> out;
  out.reserve(entries_.size());
  for (const auto& [id, e] : entries_) out.emplace_back(id, e.limits);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.first.address != b.first.address ? a.first.address < b.first.address
                                              : a.first.value_number < b.first.value_number;
  });
  return out;
}

Graph_limits::Change Graph_limits::check(Series_id id, double value) {
  if (std::isnan(value)) return {};
  const auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  it->second.last = value;
  return judge(it->second, value);
}

bool Graph_limits::alarmed(Series_id id) const {
  const auto it = entries_.find(id);
  return it != entries_.end() && it->second.side != Side::inside;
}

void Graph_limits::reset_alarms() {
  for (auto& [id, e] : entries_) {
    e.side = Side::inside;
    e.last.reset();
  }
}
