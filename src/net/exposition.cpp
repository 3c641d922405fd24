/*
 * Turns snapshots of thermometers and program status into text, either as metrics for a scraper or
 * as JSON. The render functions append to the caller's string and do not clear it, so a reused
 * buffer must be emptied first. Metrics go through a Writer, which must be told the family before
 * its samples because the samples take their name from it. The JSON functions write their
 * punctuation by hand and share the small number and address helpers with the metrics. Values that
 * are absent are left out of the metrics but appear as null in the state JSON.
 */
#include "net/exposition.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Remote {
namespace {

// to_chars writes no terminating null, hence the append up to r.ptr. The longest 64-bit value has
// 20 digits, so 24 bytes suffice and the error code needs no check.
void append_uint(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_int(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale. That is at most 24 characters, as in -2.2250738585072014e-308. NaN and
// infinities must be dealt with before the call, since their spelling here suits neither output
// format.
void append_double(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Eight digits with leading zeros, highest four bits first: address 26 comes out as 0000001A. The
// metrics and the JSON both use this form, so an address can be matched between them.
void append_address(std::string& out, std::uint32_t address) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) out += digits[(address >> shift) & 0xF];
}

// One metric family: its HELP and TYPE lines (and UNIT in OpenMetrics), with the counter's
// family name without "_total" there, as OpenMetrics wants it.
class Writer {
 public:
  // Keeps a reference to the output, so the string must outlive the writer.
  Writer(std::string& out, Exposition format) : out_(out), om_(format == Exposition::openmetrics) {}

  // Starts a family; the samples that follow belong to it until the next call. Only the metadata
  // lines use the shortened name: in OpenMetrics "ksvmon_replies_total" is announced as
  // "ksvmon_replies", while its samples keep the full name.
  void family(std::string_view name, std::string_view type, std::string_view help,
              std::string_view unit = {}) {
    std::string_view family = name;
    // Six is the length of "_total".
    if (om_ && type == "counter" && family.ends_with("_total")) family.remove_suffix(6);
    line("# HELP ", family, help);
    line("# TYPE ", family, type);
    if (om_ && !unit.empty()) line("# UNIT ", family, unit);
    // Only a view is stored, so the name's characters must live until the last sample of the
    // family is written. String literals meet this.
    name_ = name;
  }

  // A value of a thermometer, labelled with its address and description.
  void value(const Remote_thermometer& t, double v) {
    begin(&t);
    label("description", t.description);
    close_labels();
    append_sample_value(out_, v);
    out_ += '\n';
  }
  // A value of a thermometer's R or T, labelled with its address, description and `kind`.
  void value_of(const Remote_thermometer& t, std::string_view kind, double v) {
    begin(&t);
    label("description", t.description);
    label("value", kind);
    close_labels();
    append_sample_value(out_, v);
    out_ += '\n';
  }
  // A count of a thermometer (or of the program, without `t`), labelled with its address and,
  // when given, one more label.
  void count(const Remote_thermometer* t, std::uint64_t v, std::string_view name = {},
             std::string_view label_value = {}) {
    begin(t);
    if (!name.empty()) label(name, label_value);
    close_labels();
    append_uint(out_, v);
    out_ += '\n';
  }

 private:
  // Must come first for each sample, because it resets the label count that decides between an
  // opening brace and a comma. With a null thermometer it writes the bare name and no address.
  void begin(const Remote_thermometer* t) {
    out_ += name_;
    labels_ = 0;
    if (t == nullptr) return;
    open_label("address");
    append_address(out_, t->address);
    out_ += '"';
  }
  void label(std::string_view name, std::string_view value) {
    open_label(name);
    append_label_value(out_, value);
    out_ += '"';
  }
  void line(std::string_view what, std::string_view family, std::string_view text) {
    out_ += what;
    out_ += family;
    out_ += ' ';
    out_ += text;
    out_ += '\n';
  }
  // Leaves the quoted value open: the caller appends the value and then the closing quote. The
  // first label of a sample gets '{' and the later ones ','.
  void open_label(std::string_view name) {
    out_ += labels_++ == 0 ? '{' : ',';
    out_ += name;
    out_ += "=\"";
  }
  // A sample without labels gets no braces at all, as in "ksvmon_recording 1". The space that
  // separates the value is written either way.
  void close_labels() {
    if (labels_ > 0) out_ += '}';
    out_ += ' ';
  }

  std::string& out_;
  bool om_;
  std::string_view name_;
  // Labels written so far in the current sample.
  int labels_ = 0;
};

}  // namespace

// Takes the first acceptable OpenMetrics range and does not rank ranges by quality:
// "text/plain;q=0.9, application/openmetrics-text;q=0.1" still chooses OpenMetrics. An empty
// header falls through to the text format.
Exposition choose_exposition(std::string_view accept) {
  // Media ranges separated by commas, each with optional parameters; q=0 refuses it.
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    std::string_view range = accept.substr(0, comma);
    while (!range.empty() && (range.front() == ' ' || range.front() == '\t'))
      range.remove_prefix(1);
    if (range.starts_with("application/openmetrics-text")) {
      const std::size_t q = range.find("q=");
      bool refused = false;
      if (q != std::string_view::npos) {
        // A missing quality counts as 1, and so does one that is not a number, because from_chars
        // leaves the variable untouched on failure.
        double quality = 1;
        const std::string_view qv = range.substr(q + 2);
        std::from_chars(qv.data(), qv.data() + qv.size(), quality);
        // Written as a negation so that a NaN, which from_chars can parse, is refused too.
        refused = !(quality > 0);
      }
      if (!refused) return Exposition::openmetrics;
    }
    if (comma == std::string_view::npos) break;
    accept.remove_prefix(comma + 1);
  }
  return Exposition::text_004;
}

// Goes over the input once, so the backslashes it adds are not escaped again. A description a"b
// becomes a\"b; the surrounding quotes are the caller's task.
void append_label_value(std::string& out, std::string_view value) {
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

// NaN is tested first because it compares false with zero and would otherwise need a sign it does
// not have.
void append_sample_value(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
  } else {
    append_double(out, value);
  }
}

// Writes one family at a time with the samples of all thermometers under it, since the formats
// want a family's lines together. That is why the thermometer list is walked again for each
// family. A family's metadata is written even when no thermometer has a sample for it.
void render_metrics(const std::vector<Remote_thermometer>& thermometers,
                    const Remote_status& status, Exposition format, std::string& out) {
  Writer w(out, format);
  w.family("ksvmon_resistance_ohms", "gauge", "Last measured resistance of the thermometer.",
           "ohms");
  for (const auto& t : thermometers)
    if (t.has_values) w.value(t, t.r);
  w.family("ksvmon_temperature_celsius", "gauge", "Last measured temperature of the thermometer.",
           "celsius");
  for (const auto& t : thermometers)
    if (t.has_values) w.value(t, t.t);
  w.family("ksvmon_last_reply_timestamp_seconds", "gauge",
           "Time of the last reply of the thermometer (Unix time).", "seconds");
  // Divides by 1000.0 rather than 1000 to keep the milliseconds: 1500 ms becomes 1.5.
  for (const auto& t : thermometers)
    if (t.has_reply) w.value(t, static_cast<double>(t.last_reply_utc_ms) / 1000.0);
  w.family("ksvmon_replies_total", "counter",
           "Replies of the thermometer since the recording began.");
  for (const auto& t : thermometers) w.count(&t, t.replies);
  w.family("ksvmon_timeouts_total", "counter",
           "Polls of the thermometer left without a reply since the recording began.");
  for (const auto& t : thermometers) w.count(&t, t.timeouts);
  w.family("ksvmon_resets_total", "counter", "Resets the thermometer reported, by cause.");
  // One index serves both the counters and the cause names, so the two arrays must keep the same
  // order and there must be a name for each counter. Zero counters are written as well.
  for (const auto& t : thermometers)
    for (std::size_t c = 0; c < t.resets.size(); ++c)
      w.count(&t, t.resets[c], "cause", Remote_reset_causes[c]);
  w.family("ksvmon_up", "gauge", "1 while the thermometer answers its polls, else 0.");
  // A thermometer that has not replied yet counts as down even if it is not marked silent.
  for (const auto& t : thermometers) w.count(&t, t.has_reply && !t.silent ? 1 : 0);
  w.family("ksvmon_limit_alarm", "gauge", "1 while the value is outside its limits, else 0.");
  for (const auto& t : thermometers) {
    w.count(&t, t.alarm_r ? 1 : 0, "value", "R");
    w.count(&t, t.alarm_t ? 1 : 0, "value", "T");
  }
  // The stability windows: the verdict where bounds are set, the figures where points are.
  static constexpr std::array<std::string_view, 2> kinds = {"R", "T"};
  w.family("ksvmon_stable", "gauge",
           "1 while the value is stable within its bounds, else 0 (where bounds are set).");
  // The index k picks both the label and the stability entry, so entry 0 must be R and entry 1 T.
  // Without bounds the sample is left out, because a 0 would read as unstable.
  for (const auto& t : thermometers)
    for (std::size_t k = 0; k < kinds.size(); ++k)
      if (t.stability[k].judged) w.count(&t, t.stability[k].stable ? 1 : 0, "value", kinds[k]);
  w.family("ksvmon_stability_stddev", "gauge",
           "Standard deviation of the value over its stability window (ohms for R, celsius for "
           "T).");
  // Depends on has_figures, not on judged, so the figures can appear for a value that has no
  // verdict.
  for (const auto& t : thermometers)
    for (std::size_t k = 0; k < kinds.size(); ++k)
      if (t.stability[k].has_figures) w.value_of(t, kinds[k], t.stability[k].sd);
  w.family("ksvmon_stability_slope_per_second", "gauge",
           "Least-squares slope of the value over its stability window, per second.");
  for (const auto& t : thermometers)
    for (std::size_t k = 0; k < kinds.size(); ++k)
      if (t.stability[k].has_figures) w.value_of(t, kinds[k], t.stability[k].slope_per_s);
  w.family("ksvmon_recording", "gauge", "1 while a recording is on.");
  w.count(nullptr, status.recording ? 1 : 0);
  w.family("ksvmon_adapter_connected", "gauge", "1 while an adapter is connected.");
  w.count(nullptr, status.adapter_connected ? 1 : 0);
  w.family("ksvmon_journal_ok", "gauge", "1 while the recording journal can be written.");
  w.count(nullptr, status.journal_ok ? 1 : 0);
  // OpenMetrics requires this marker at the very end; nothing may be appended to the string after
  // it.
  if (format == Exposition::openmetrics) out += "# EOF\n";
}

void append_json_string(std::string& out, std::string_view value) {
  out += '"';
  for (const char c : value) {
    // Where char is signed, a byte of 0x80 or above would be negative and fall under the control
    // character test. As unsigned it passes through unchanged, which keeps UTF-8 text intact.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

namespace {

// JSON has no notation for NaN or infinity, so both become null, just like a value that is absent.
void append_json_number(std::string& out, double v) {
  if (std::isfinite(v)) {
    append_double(out, v);
  } else {
    out += "null";
  }
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

}  // namespace

// Each key is present for each thermometer, with null where there is no value or reply yet, so a
// reader need not test for missing keys. The value pair depends on has_values and the time pair on
// has_reply, so one pair can be null without the other.
void render_state_json(const std::vector<Remote_thermometer>& thermometers,
                       const Remote_status& status, std::string& out) {
  out += "{\"now_utc_ms\":";
  append_int(out, status.now_utc_ms);
  out += ",\"recording\":";
  out += json_bool(status.recording);
  out += ",\"adapter_connected\":";
  out += json_bool(status.adapter_connected);
  out += ",\"journal_ok\":";
  out += json_bool(status.journal_ok);
  out += ",\"thermometers\":[";
  bool first = true;
  for (const auto& t : thermometers) {
    if (!first) out += ',';
    first = false;
    out += "{\"address\":\"";
    append_address(out, t.address);
    out += "\",\"description\":";
    append_json_string(out, t.description);
    out += ",\"r\":";
    if (t.has_values)
      append_json_number(out, t.r);
    else
      out += "null";
    out += ",\"t\":";
    if (t.has_values)
      append_json_number(out, t.t);
    else
      out += "null";
    out += ",\"last_reply_utc_ms\":";
    if (t.has_reply)
      append_int(out, t.last_reply_utc_ms);
    else
      out += "null";
    out += ",\"age_ms\":";
    if (t.has_reply)
      append_uint(out, t.age_ms);
    else
      out += "null";
    out += ",\"replies\":";
    append_uint(out, t.replies);
    out += ",\"timeouts\":";
    append_uint(out, t.timeouts);
    out += ",\"silent\":";
    out += json_bool(t.silent);
    out += ",\"alarm_r\":";
    out += json_bool(t.alarm_r);
    out += ",\"alarm_t\":";
    out += json_bool(t.alarm_t);
    out += '}';
  }
  out += "]}";
}

// Writes points as [time, value] pairs instead of objects, which keeps long series short. A series
// without points still appears, with an empty array. The `more` flag is passed on as given and
// does not depend on the series here.
void render_points_json(const std::vector<Remote_series>& series, bool more,
                        std::int64_t now_utc_ms, std::string& out) {
  out += "{\"now_utc_ms\":";
  append_int(out, now_utc_ms);
  out += ",\"more\":";
  out += json_bool(more);
  out += ",\"series\":[";
  bool first = true;
  for (const auto& s : series) {
    if (!first) out += ',';
    first = false;
    out += "{\"address\":\"";
    append_address(out, s.address);
    out += "\",\"value\":\"";
    // 1 gives R and 2 gives T; another number still yields valid JSON with "?".
    out += s.value_number == 1 ? "R" : s.value_number == 2 ? "T" : "?";
    out += "\",\"points\":[";
    bool first_point = true;
    for (const auto& p : s.points) {
      if (!first_point) out += ',';
      first_point = false;
      out += '[';
      append_int(out, p.utc_ms);
      out += ',';
      append_json_number(out, p.value);
      out += ']';
    }
    out += "]}";
  }
  out += "]}";
}

}  // namespace Remote
