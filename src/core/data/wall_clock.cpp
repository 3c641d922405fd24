/*
 * Reads the system clock with the local zone's offset, and turns such a UTC count into civil
 * fields and ISO text by integer arithmetic alone. iso_time() hands its string to
 * append_iso_time(), which takes its fields from civil_time(); that one splits the shifted
 * milliseconds into whole days and the rest of the day, and has civil_from_days() make the date.
 * No state is kept between calls.
 */
#include "core/data/wall_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

Wall_time system_wall_time() {
  using namespace std::chrono;
  Wall_time w;
  w.utc_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(w.utc_ms / 1000);
  std::tm local{};
#if defined(__unix__)
  if (::localtime_r(&secs, &local) != nullptr)
    w.utc_offset_min = static_cast<std::int32_t>(local.tm_gmtoff / 60);
#else
  std::tm utc{};
  if (gmtime_s(&utc, &secs) == 0 && localtime_s(&local, &secs) == 0) {
    // mktime reads the UTC fields as local time, so both must share the daylight flag or the
    // offset could be an hour out. In a zone at UTC+3 it returns secs - 10800, which gives 180
    // minutes.
    utc.tm_isdst = local.tm_isdst;
    w.utc_offset_min = static_cast<std::int32_t>((secs - std::mktime(&utc)) / 60);
  }
#endif
  return w;
}

namespace Ksv {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
  // Counts from a 1 March, so a leap day falls at the end of the counted year. Day 0 gives era 4,
  // doe 135080, yoe 369, doy 306 and mp 10, hence 1 January, and the year is raised to 1970.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates towards zero, but times before 1970 need the day below: -1 ms becomes day
  // -1 with 86399999 ms into it, 23:59:59.999.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Writes exactly two digits and no terminator; v must be 0 to 99.
void put2(char* p, int v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

Civil_time civil_time(std::int64_t utc_ms, std::int32_t utc_offset_min) {
  // A damaged journal may hold any number: kept within some 270,000 years, no overflow.
  constexpr std::int64_t limit = 8640000000000000;
  const std::int64_t ms = std::clamp<std::int64_t>(utc_ms, -limit, limit) +
                          static_cast<std::int64_t>(utc_offset_min) * 60000;
  const std::int64_t days = floor_div(ms, 86400000);
  const std::int64_t in_day = ms - days * 86400000;
  Civil_time c{};
  civil_from_days(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(in_day / 3600000);
  c.minute = static_cast<int>(in_day / 60000 % 60);
  c.second = static_cast<int>(in_day / 1000 % 60);
  c.millisecond = static_cast<int>(in_day % 1000);
  return c;
}

void append_iso_time(std::string& out, std::int64_t utc_ms, std::int32_t utc_offset_min) {
  // Zone offsets are within +-14 h; anything beyond the form's +99:59 is clamped to it.
  utc_offset_min = std::clamp<std::int32_t>(utc_offset_min, -5999, 5999);
  const Civil_time c = civil_time(utc_ms, utc_offset_min);
  if (c.year < 0 || c.year > 9999) {
    // Outside ISO 8601's four-digit years: written plainly, readers will refuse it visibly.
    out += std::to_string(c.year);
  } else {
    char y[4];
    put2(y, static_cast<int>(c.year / 100));
    put2(y + 2, static_cast<int>(c.year % 100));
    out.append(y, 4);
  }
  char buf[25];  // "-12-31T09:41:05.123+03:00"
  buf[0] = '-';
  put2(buf + 1, c.month);
  buf[3] = '-';
  put2(buf + 4, c.day);
  buf[6] = 'T';
  put2(buf + 7, c.hour);
  buf[9] = ':';
  put2(buf + 10, c.minute);
  buf[12] = ':';
  put2(buf + 13, c.second);
  buf[15] = '.';
  buf[16] = static_cast<char>('0' + c.millisecond / 100);
  put2(buf + 17, c.millisecond % 100);
  const std::int32_t off = utc_offset_min < 0 ? -utc_offset_min : utc_offset_min;
  buf[19] = utc_offset_min < 0 ? '-' : '+';
  put2(buf + 20, static_cast<int>(off / 60));
  buf[22] = ':';
  put2(buf + 23, static_cast<int>(off % 60));
  out.append(buf, sizeof buf);
}

std::string iso_time(std::int64_t utc_ms, std::int32_t utc_offset_min) {
  std::string s;
  append_iso_time(s, utc_ms, utc_offset_min);
  return s;
}

}  // namespace Ksv
