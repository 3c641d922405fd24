#pragma once
// One event told to the alarm command, and the environment that carries it: the command gets
// the event only in variables (never on a command line or through a shell), so no text of a
// description can change what runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Alarm_event {
  enum class Kind { alarm, warning, cleared, no_reply, reply_again, stable, unstable };
  Kind kind = Kind::alarm;
  std::uint32_t address = 0;
  std::u16string description;  // of the thermometer in the network configuration
  std::string value_kind;      // "R" or "T"; empty for the thermometer as a whole
  std::optional<double> value;
  std::optional<double> limit;
  std::int64_t utc_ms = 0;
};

namespace Ksv {
// "alarm", "warning", "cleared", "no_reply", "reply_again", "stable", "unstable".
std::string_view event_name(Alarm_event::Kind kind);
// "KSV_EVENT=alarm", "KSV_ADDRESS=0000001A", "KSV_DESCRIPTION=…" (UTF-8, NUL removed),
// "KSV_VALUE_KIND=T", "KSV_VALUE=25.3", "KSV_LIMIT=20" (empty when there is none),
// "KSV_TIME=2026-12-31T17:02:55.123+01:00" (local time, ISO 8601).
std::vector<std::string> alarm_environment(const Alarm_event& e);
// One line for the journal's events: "alarm 0000001A-T 25.25 limit 20", "cleared 0000001A-T",
// "no_reply 0000001A".
std::string event_text(const Alarm_event& e);
// ISO 8601 local time with its offset from UTC, milliseconds.
std::string iso_local_time(std::int64_t utc_ms);
}  // namespace Ksv
