/*
 * Turns an alarm event into text, as one line for the journal and as the KSV_* variables for the
 * command. Both take the kind from event_name() and write the address as eight upper-case hex
 * digits, so an event is named alike in both. No state is kept; the time text depends on the
 * process's local time zone.
 */
#include "core/alarms/alarm_event.h"

#include <cstdio>
#include <ctime>

#include "core/data/graph_limits.h"
#include "core/text/text.h"

namespace Ksv {

std::string_view event_name(Alarm_event::Kind kind) {
  switch (kind) {
    case Alarm_event::Kind::alarm:
      return "alarm";
    case Alarm_event::Kind::warning:
      return "warning";
    case Alarm_event::Kind::cleared:
      return "cleared";
    case Alarm_event::Kind::no_reply:
      return "no_reply";
    case Alarm_event::Kind::reply_again:
      return "reply_again";
    case Alarm_event::Kind::stable:
      return "stable";
    case Alarm_event::Kind::unstable:
      return "unstable";
  }
  // Reached only by a value outside the enumerators. With no default label, a compiler can still
  // warn about a kind missing from the switch.
  return "alarm";
}

std::string iso_local_time(std::int64_t utc_ms) {
  std::int64_t secs = utc_ms / 1000, ms = utc_ms % 1000;
  // Division truncates towards zero, so a time before 1970 leaves negative milliseconds. For -1
  // ms, secs 0 and ms -1 become secs -1 and ms 999.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  const auto t = static_cast<std::time_t>(secs);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC. The sign is split off so that hours and minutes come from
  // a positive number: -12600 s is -210 min, written "-03:30".
  const long offset_min = local.tm_gmtoff / 60;
  const long abs_min = offset_min < 0 ? -offset_min : offset_min;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(ms), offset_min < 0 ? '-' : '+', abs_min / 60,
                abs_min % 60);
  return buf;
}

std::string event_text(const Alarm_event& e) {
  char address[16];
  std::snprintf(address, sizeof address, "%08X", e.address);
  std::string out = std::string(event_name(e.kind)) + ' ' + address;
  if (!e.value_kind.empty()) out += '-' + e.value_kind;
  if (e.value) out += ' ' + format_number(*e.value);
  if (e.limit) out += " limit " + format_number(*e.limit);
  return out;
}

std::vector<std::string> alarm_environment(const Alarm_event& e) {
  char address[16];
  std::snprintf(address, sizeof address, "%08X", e.address);
  std::string description = u16_to_utf8(e.description);
  std::erase(description, '\0');  // an environment string ends at the first NUL
  // The same names are set for any event. A missing value or limit gives an empty string, so the
  // command need not test whether a variable exists.
  return {
      "KSV_EVENT=" + std::string(event_name(e.kind)),
      std::string("KSV_ADDRESS=") + address,
      "KSV_DESCRIPTION=" + description,
      "KSV_VALUE_KIND=" + e.value_kind,
      "KSV_VALUE=" + (e.value ? format_number(*e.value) : std::string()),
      "KSV_LIMIT=" + (e.limit ? format_number(*e.limit) : std::string()),
      "KSV_TIME=" + iso_local_time(e.utc_ms),
  };
}

}  // namespace Ksv
