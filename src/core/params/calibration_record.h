#pragma once
// The record of what was written into thermometers: one CSV line per write of coefficients,
// address or password in calibration.csv (UTF-8 without a byte-order mark, RFC 4180 quoting,
// CR LF, a header line first), and the check of coefficients read back after a write. Passwords
// are never recorded. GUI thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/wall_clock.h"

namespace Ksv {

struct Write_record {
  Wall_time time;
  std::uint32_t address = 0;  // the thermometer written to (before an address change)
  std::u16string what;  // the tab: "T коэфф.", "R коэфф.", "Адрес", "Пароль"
  std::vector<std::string> written;    // as sent; "password changed" for a password
  std::vector<std::string> read_back;  // as the final read gave them; empty for other tabs
  std::string outcome;                 // "ok", "mismatch", or the failure message (UTF-8)
  std::string comment;  // the fit the written coefficients came from (UTF-8), or empty
};

// Whether the texts read back hold the written values, each compared as a single-precision
// number; a missing or unreadable text is a difference.
bool coeffs_match(const std::vector<std::string>& written, const std::vector<std::string>& read);

inline constexpr std::string_view calibration_csv_header =
    "time,address,what,written,read_back,outcome,comment\r\n";
// The header of files written before the comment column.
inline constexpr std::string_view calibration_csv_header_v1 =
    "time,address,what,written,read_back,outcome\r\n";
// One CSV line with its CR LF: the time as ISO 8601 with milliseconds and offset, the address as
// eight upper-case hex digits; several values in one field are separated by blanks, and a line
// break in a text (the time-out message has one) becomes a blank.
std::string calibration_csv_line(const Write_record& r);
// Appends the line, and the header first when the file is new or empty, in one write of whole
// lines (O_APPEND, so two programs on one folder never interleave within a line). A file that
// still has the header without the comment column is rewritten once, whole and crash-safe,
// with the column added to the header and an empty one to every line, so that every line has
// as many fields as the header. A symbolic link is refused. Returns the empty text on success,
// else the system's reason.
std::string append_calibration_record(const std::filesystem::path& path, const Write_record& r);

}  // namespace Ksv
