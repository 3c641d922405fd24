/*
 * Translates the limits section between text lines and the configurations held by Graph_limits and
 * Stability_watch. A graph's settings are spread over several keys, so read_limits collects them
 * by graph in a map before handing them over, while stability entries go straight to their watch.
 * write_limits builds the full list of entries and swaps it for the old ones in a single
 * replace_keys call. Both directions recognise keys through parse_key, so what counts as an entry
 * when reading is also what gets replaced when writing.
 */
#include "core/settings/limits_settings.h"

#include <charconv>
#include <map>

#include "core/settings/ini_file.h"
#include "core/settings/setting_ranges.h"
#include "core/text/text.h"

namespace {

constexpr char section[] = "Limits";

// A key split into its graph and the word after the bracket: "(00001a 2) hold" gives the graph of
// "(00001a 2)" and the field "hold".
struct Key {
  Series_id id;
  std::string field;  // empty for the plain entry
};

bool parse_key(std::string_view text, Key& out) {
  const auto close = text.find(')');
  if (close == std::string_view::npos) return false;
  Key k;
  if (!Ksv::parse_limits_key(text.substr(0, close + 1), k.id)) return false;
  const std::string_view rest = text.substr(close + 1);
  if (!rest.empty()) {
    // Exactly one space, and the field in lower case: unlike section names, these words are
    // compared with regard to case. A new field must be added to this list, or its lines are
    // neither read nor replaced.
    if (rest.front() != ' ') return false;
    k.field = std::string(rest.substr(1));
    if (k.field != "warning" && k.field != "hold" && k.field != "hysteresis" &&
        k.field != "stability")
      return false;
  }
  out = k;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A number with "." in [min, max]; empty text gives nothing when `empty_ok`.
bool parse_real(std::string_view s, double min, double max, std::optional<double>& out,
                bool empty_ok) {
  s = trimmed(s);
  if (s.empty()) {
    if (!empty_ok) return false;
    out.reset();
    return true;
  }
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole text, so "5s" fails. The range test is written as a negation so
  // that "nan", which from_chars accepts, is refused too.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v >= min && v <= max)) return false;
  out = v;
  return true;
}

}  // namespace

namespace Ksv {

std::string format_stability(const Stability_config& c) {
  // Both semicolons are written even when a bound is empty, because parse_stability wants exactly
  // two.
  std::string out = format_number(c.window_min) + ';';
  if (c.max_sd) out += format_number(*c.max_sd);
  out += ';';
  if (c.max_drift) out += format_number(*c.max_drift);
  return out;
}

bool parse_stability(std::string_view text, Stability_config& out) {
  // For "10;0.001;" a is 2 and b is 8: the window is "10", the deviation "0.001", and the empty
  // rest means no drift bound. Without a first semicolon b is npos as well, so one test covers
  // both.
  const auto a = text.find(';');
  const auto b = a == std::string_view::npos ? a : text.find(';', a + 1);
  if (b == std::string_view::npos || text.find(';', b + 1) != std::string_view::npos) return false;
  Stability_config c;
  std::optional<double> w;
  if (!parse_real(text.substr(0, a), Ranges::stability_window_min.min,
                  Ranges::stability_window_min.max, w, false) ||
      !parse_real(text.substr(a + 1, b - a - 1), 0, Ranges::limit.max, c.max_sd, true) ||
      !parse_real(text.substr(b + 1), 0, Ranges::limit.max, c.max_drift, true))
    return false;
  c.window_min = *w;
  out = c;
  return true;
}

}  // namespace Ksv

void read_limits(const Ini_file& ini, Graph_limits& limits, Stability_watch& stability) {
  std::map<std::pair<std::uint32_t, std::int32_t>, Limit_config> found;
  for (const auto& [key, value] : ini.entries(section)) {
    Key k;
    // An unlinked graph has no values to judge.
    if (!parse_key(key, k) || k.id.value_number == 0) continue;
    const std::string text = Ksv::u16_to_utf8(value);
    // Creates a default configuration even if the value then proves unreadable; the none() test at
    // the end keeps empty ones out of `limits`. A bad value leaves what an earlier line set.
    Limit_config& c = found[{k.id.address, k.id.value_number}];
    Limit_pair pair;
    std::optional<double> v;
    if (k.field.empty()) {
      if (Ksv::parse_limits(text, pair)) c.alarm = pair;
    } else if (k.field == "warning") {
      if (Ksv::parse_limits(text, pair)) c.warning = pair;
    } else if (k.field == "hold") {
      if (parse_real(text, 0, Ksv::Ranges::hold_s.max, v, false)) c.hold_s = *v;
    } else if (k.field == "hysteresis") {
      if (parse_real(text, 0, Ksv::Ranges::limit.max, v, false)) c.hysteresis = *v;
    } else {
      Stability_config s;
      if (Ksv::parse_stability(text, s)) stability.set_config(k.id, s);
    }
  }
  // Set once per graph, after all lines are read, so the order of its keys in the file does not
  // matter.
  for (const auto& [id, c] : found)
    if (!c.none()) limits.set_config(Series_id{id.first, id.second}, c, 0);
}

void write_limits(Ini_file& ini, const Graph_limits& limits, const Stability_watch& stability) {
  // One pass over the file: key by key, 40,000 limits took the close half a minute.
  std::vector<std::pair<std::string, std::u16string>> entries;
  const Limit_config defaults;
  for (const auto& [id, c] : limits.all()) {
    const std::string key = Ksv::limits_key(id);
    // Written even when the graph has only a warning level; the other fields follow only if they
    // differ from the defaults.
    entries.emplace_back(key, Ksv::utf8_to_u16(Ksv::format_limits(c.alarm)));
    if (!c.warning.none())
      entries.emplace_back(key + " warning", Ksv::utf8_to_u16(Ksv::format_limits(c.warning)));
    if (c.hold_s != defaults.hold_s)
      entries.emplace_back(key + " hold", Ksv::utf8_to_u16(Ksv::format_number(c.hold_s)));
    if (c.hysteresis != defaults.hysteresis)
      entries.emplace_back(key + " hysteresis", Ksv::utf8_to_u16(Ksv::format_number(c.hysteresis)));
  }
  for (const auto& [id, s] : stability.all_configs())
    entries.emplace_back(Ksv::limits_key(id) + " stability",
                         Ksv::utf8_to_u16(Ksv::format_stability(s)));
  ini.replace_keys(
      section,
      [](std::string_view key) {
        // Judges the key alone. Entries of graphs that no longer have limits go too, which is how
        // a removed limit leaves the file.
        Key k;
        return parse_key(key, k);
      },
      entries);
}
