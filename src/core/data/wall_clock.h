#pragma once
// The wall clock: when a point was measured, as UTC milliseconds since the Unix epoch, with the
// local zone's offset at that moment. The chart's X stays elapsed record time on the monotonic
// clock; these times go beside it (graph times, CSV export, clock axis). Injected where points
// are made, so tests set the time.

#include <cstdint>
#include <functional>
#include <string>

struct Wall_time {
  std::int64_t utc_ms = 0;
  std::int32_t utc_offset_min = 0;  // local time = UTC + offset
};

using Wall_clock = std::function<Wall_time()>;

// The system's clock and the local zone's offset now.
Wall_time system_wall_time();

namespace Ksv {
// Civil date and time of UTC ms shifted by the offset. Year may be anything (proleptic
// Gregorian); the fields are those of the shifted moment.
struct Civil_time {
  std::int64_t year;
  int month, day, hour, minute, second, millisecond;
};
Civil_time civil_time(std::int64_t utc_ms, std::int32_t utc_offset_min);
// "2026-12-31T09:41:05.123+03:00": ISO 8601, milliseconds, the offset as +hh:mm.
std::string iso_time(std::int64_t utc_ms, std::int32_t utc_offset_min);
// Appends the same form to `out` (no allocation beyond the string's growth).
void append_iso_time(std::string& out, std::int64_t utc_ms, std::int32_t utc_offset_min);
}  // namespace Ksv
