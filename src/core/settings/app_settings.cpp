/*
 * Carries settings between the ini file and the program's structs. load_start_settings() fills
 * structs that already hold their defaults, bringing many numbers into range, and
 * store_close_settings() puts back what a session may have changed. The two are not mirror images:
 * the [Timing], [Net], [Journal] and [Adapters] keys, and some of [App], are read here but not
 * written at close. Several optional keys are written only when they differ from the default or
 * already exist. parse_widths() and widths_text() are the two directions of the column width
 * lists.
 */
#include "core/settings/app_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "core/settings/setting_ranges.h"
#include "core/text/numbers.h"
#include "core/text/text.h"

namespace {

// An integer key kept inside its range: out of range reads as the nearest bound.
std::int32_t read_in(const Ini_file& ini, const char* section, const char* key, std::int32_t def,
                     const Int_range& range) {
  return static_cast<std::int32_t>(range.clamp(ini.read_int(section, key, def)));
}

}  // namespace

// Most reads pass the member's own initial value as the fallback, so a default is changed in the
// struct and not here.
Start_settings load_start_settings(const Ini_file& ini) {
  namespace R = Ksv::Ranges;
  Start_settings s;
  Form_settings& f = s.form;
  // The geometry keys are read even when the window starts maximized: the window ignores them
  // then, and they keep their defaults when absent.
  f.maximized = ini.read_bool("Form", "maximized", f.maximized);
  f.width = read_in(ini, "Form", "width", f.width, R::form_width);
  f.height = read_in(ini, "Form", "height", f.height, R::form_height);
  f.left = read_in(ini, "Form", "left", f.left, R::form_left);
  f.top = read_in(ini, "Form", "top", f.top, R::form_top);

  App_settings& a = s.app;
  a.net_cfg = ini.read_bool("App", "NetCfg", a.net_cfg);
  a.graph_cfg = ini.read_bool("App", "GraphCfg", a.graph_cfg);
  a.adapter = ini.read_bool("App", "Adapter", a.adapter);
  a.log = ini.read_bool("App", "Log", a.log);
  a.export2txt = ini.read_bool("App", "Export2txt", a.export2txt);
  // Read as an integer and taken as its unsigned 32-bit pattern (an older close wrote 4294967295
  // as -1), then kept within a day.
  a.polling_time = static_cast<std::uint32_t>(R::polling_time.clamp(static_cast<std::uint32_t>(
      ini.read_int("App", "Polling_time", static_cast<std::int32_t>(a.polling_time)))));
  a.service = ini.read_bool("App", "Service", a.service);
  a.net_nodes = read_in(ini, "App", "Net_nodes", a.net_nodes, R::net_nodes);
  a.resume = ini.read_bool("App", "Resume", a.resume);
  a.auto_record = ini.read_bool("App", "AutoRecord", a.auto_record);
  a.alarm_command = Ksv::u16_to_utf8(ini.read_string("Alarms", "Command", u""));
  a.alarm_notify = ini.read_bool("Alarms", "Notify", a.alarm_notify);
  a.alarm_sound = ini.read_bool("Alarms", "Sound", a.alarm_sound);
  a.log_max_mib = read_in(ini, "App", "LogMaxMiB", a.log_max_mib, R::log_max_mib);
  a.remote = read_remote_settings(ini);

  s.timing.timeout = read_in(ini, "Timing", "timeout", s.timing.timeout, R::timeout);
  s.timing.waiting = read_in(ini, "Timing", "waiting", s.timing.waiting, R::waiting);
  s.net_params.pass = ini.read_int("Net", "pass", s.net_params.pass);
  s.net_params.broadcast = ini.read_int("Net", "broadcast", s.net_params.broadcast);
  // Kept in net_params, but its key is in [Timing] beside timeout and waiting; pass and broadcast
  // come from [Net] and are taken without a range.
  s.net_params.update = read_in(ini, "Timing", "update", s.net_params.update, R::update);

  s.last_adapter = ini.read_string("PrevSettings", "LastAdapter", s.last_adapter);
  s.last_dir = ini.read_string("PrevSettings", "Dir", s.last_dir);

  Chart_settings& c = s.chart;
  c.max_y = read_in(ini, "Chart", "MaxY", static_cast<std::int32_t>(c.max_y), R::max_y);
  c.raxis = read_in(ini, "Chart", "RAxis", c.raxis, R::raxis);
  // Only the five frame indexes exist; anything else starts on the default frame.
  const std::int32_t frame = ini.read_int("Chart", "Frame", c.frame);
  c.frame = R::frame.contains(frame) ? frame : Chart_settings{}.frame;
  c.clock = ini.read_bool("Chart", "Clock", c.clock);
  c.t_axis = ini.read_bool("Chart", "TAxis", c.t_axis);
  c.legend = ini.read_bool("Chart", "Legend", c.legend);
  c.list_columns = parse_widths(ini.read_string("Chart", "ListColumns", u""));
  c.list_width = read_in(ini, "Chart", "ListWidth", c.list_width, R::list_width);
  c.state_columns = parse_widths(ini.read_string("Chart", "StateColumns", u""));

  s.journal.keep_recordings =
      read_in(ini, "Journal", "KeepRecordings", s.journal.keep_recordings, R::keep_recordings);
  s.journal.max_mib = read_in(ini, "Journal", "MaxMiB", s.journal.max_mib, R::journal_max_mib);
  s.journal.sync = ini.read_bool("Journal", "Sync", s.journal.sync);

  a.ro1 = ini.read_string("Calc", "Ro1", a.ro1);
  a.ro2 = ini.read_string("Calc", "Ro2", a.ro2);

  // Names are numbered from A1 without gaps: with A1 and A3 but no A2, only A1 is taken. The name
  // under A<n> ends up at index n - 1.
  for (unsigned n = 1; n <= R::max_adapters; ++n) {
    std::string key = "A";
    key += std::to_string(n);
    std::u16string name = ini.read_string("Adapters", key, u"");
    if (name.empty()) break;
    s.product_names.push_back(std::move(name));
  }
  return s;
}

namespace {

// max_y + 0.5 truncated toward zero, kept inside the 32-bit range the key is read back with.
std::int64_t max_y_key(double max_y) {
  // Adding a half before truncating rounds positive values to the nearest whole number: 99.4 gives
  // 99 and 99.5 gives 100.
  const double v = std::trunc(max_y + 0.5);
  // Tested before the clamp, because NaN passes through std::clamp and has no defined conversion
  // to an integer.
  if (std::isnan(v)) return static_cast<std::int64_t>(Chart_settings{}.max_y);
  // Limited as a double first, since converting one beyond the 64-bit range is undefined. Infinity
  // becomes 1e12, which fits, and the key's own range then brings it down.
  return Ksv::Ranges::max_y.clamp(static_cast<std::int64_t>(std::clamp(v, -1e12, 1e12)));
}

}  // namespace

void store_close_settings(Ini_file& ini, const Close_settings& s) {
  ini.write_bool("App", "NetCfg", s.app.net_cfg);
  ini.write_bool("App", "GraphCfg", s.app.graph_cfg);
  ini.write_bool("App", "Adapter", s.app.adapter);
  ini.write_bool("App", "Log", s.app.log);
  ini.write_bool("App", "Export2txt", s.app.export2txt);
  // Widened to 64 bits before the clamp, so a large unsigned value stays positive: 4294967295 is
  // written as the upper bound, not as -1.
  ini.write_int("App", "Polling_time",
                Ksv::Ranges::polling_time.clamp(static_cast<std::int64_t>(s.app.polling_time)));
  ini.write_bool("App", "Resume", s.app.resume);
  ini.write_bool("App", "AutoRecord", s.app.auto_record);
  // Compared with below, so that an alarm option still at its default adds no key. A key that
  // exists is written even when the option is back at its default; otherwise the old value would
  // return at the next start.
  const App_settings defaults;
  if (s.app.alarm_command != defaults.alarm_command || ini.has_key("Alarms", "Command"))
    ini.write_string("Alarms", "Command", Ksv::utf8_to_u16(s.app.alarm_command));
  for (const auto& [key, on, def] :
       {std::tuple{"Notify", s.app.alarm_notify, defaults.alarm_notify},
        std::tuple{"Sound", s.app.alarm_sound, defaults.alarm_sound}})
    if (on != def || ini.has_key("Alarms", key)) ini.write_bool("Alarms", key, on);
  write_remote_settings(ini, s.app.remote);

  ini.write_bool("Form", "maximized", s.form.maximized);
  ini.write_int("Form", "width", s.form.width);
  ini.write_int("Form", "height", s.form.height);
  ini.write_int("Form", "left", s.form.left);
  ini.write_int("Form", "top", s.form.top);

  // Taken from Close_settings itself, not from s.app, where load_start_settings() puts the values
  // it read.
  ini.write_string("Calc", "Ro1", s.ro1);
  ini.write_string("Calc", "Ro2", s.ro2);
  // Without a connection the key is left alone, so the adapter named by an earlier session is
  // still remembered. An empty directory likewise leaves the old one.
  if (s.connected) ini.write_string("PrevSettings", "LastAdapter", s.adapter_name);
  if (!s.last_dir.empty()) ini.write_string("PrevSettings", "Dir", s.last_dir);

  ini.write_int("Chart", "RAxis", s.chart.raxis);
  ini.write_int("Chart", "Frame", s.chart.frame);
  ini.write_int("Chart", "MaxY", max_y_key(s.chart.max_y));
  // The chart's own options: written once used, so the file of a user who never turns them on
  // keeps exactly the keys it always had; once present, the key follows the choice.
  for (const auto& [key, on] :
       {std::pair{"Clock", s.chart.clock}, std::pair{"TAxis", s.chart.t_axis}}) {
    if (on || ini.has_key("Chart", key)) ini.write_bool("Chart", key, on);
  }
  // On by default: written once turned off.
  if (!s.chart.legend || ini.has_key("Chart", "Legend"))
    ini.write_bool("Chart", "Legend", s.chart.legend);
  // Written once the user dragged them.
  if (!s.chart.list_columns.empty() || ini.has_key("Chart", "ListColumns"))
    ini.write_string("Chart", "ListColumns", widths_text(s.chart.list_columns));
  if (s.chart.list_width != 0 || ini.has_key("Chart", "ListWidth"))
    ini.write_int("Chart", "ListWidth", s.chart.list_width);
  if (!s.chart.state_columns.empty() || ini.has_key("Chart", "StateColumns"))
    ini.write_string("Chart", "StateColumns", widths_text(s.chart.state_columns));
}

// All or nothing: "120,80" gives 120 and 80, while "120,0" or "120,5000" gives an empty list,
// never a part of it.
std::vector<std::int32_t> parse_widths(const std::u16string& text) {
  std::vector<std::int32_t> out;
  std::size_t at = 0;
  // For "120,80" `at` goes 0, 4, 7 and the loop ends past the size of 6. Equality is let in so
  // that a comma at the very end still leaves a last, empty part to be checked. An empty text has
  // to be excluded by itself, as 0 <= 0 would enter the loop.
  while (at <= text.size() && !text.empty()) {
    // The last part has no comma after it; find() then returns npos, and min() turns that into the
    // end of the text.
    const std::size_t comma = std::min(text.find(u',', at), text.size());
    std::uint32_t w = 0;
    if (!str_to_uint(text.substr(at, comma - at), w, 10) || w < 1 || w > 4000) return {};
    out.push_back(static_cast<std::int32_t>(w));
    at = comma + 1;
  }
  return out;
}

// Writes the form parse_widths() reads: 120 and 80 give "120,80", and no widths give an empty
// text. Nothing is checked here, so one width outside 1 to 4000 would make the next load drop the
// whole list.
std::u16string widths_text(const std::vector<std::int32_t>& widths) {
  std::u16string out;
  for (const std::int32_t w : widths) {
    if (!out.empty()) out += u',';
    // std::to_string() yields only ASCII characters for an integer, so each can be widened to
    // UTF-16 by itself.
    for (const char c : std::to_string(w)) out += static_cast<char16_t>(c);
  }
  return out;
}
