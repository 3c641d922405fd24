#pragma once
// The record of what was written into thermometers: one CSV line per write of coefficients,
// address or password in calibration.csv (UTF-8, a header line first), and the check of
// coefficients read back after a write. Passwords are never recorded. GUI thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Ksv {

struct Write_record {
  std::chrono::system_clock::time_point time;
  std::uint32_t address = 0;       // the thermometer written to (before an address change)
  std::u16string what;             // the tab's caption: "T коэфф.", "R коэфф.", "Адрес", "Пароль"
  std::vector<std::string> written;    // as sent; "password changed" for a password
  std::vector<std::string> read_back;  // as the final read gave them; empty for other tabs
  std::string outcome;  // "ok", "mismatch", or the failure message (UTF-8)
};

// Whether the texts read back hold the written values, each compared as a single-precision
// number; a missing or unreadable text is a difference.
bool coeffs_match(const std::vector<std::string>& written, const std::vector<std::string>& read);

inline constexpr char calibration_csv_header[] =
    "time,address,what,written,read_back,outcome";
// One CSV line without its line end; several values in one field are separated by blanks;
// fields with a comma, a quote or a line break are quoted.
std::string calibration_csv_line(const Write_record& r);
// The local time as ISO 8601 with its offset: "2026-12-31T09:05:13+01:00".
std::string iso8601_local(std::chrono::system_clock::time_point t);
// Appends the line (and the header first, when the file is new or empty). False when the file
// could not be written.
bool append_calibration_record(const std::filesystem::path& path, const Write_record& r);

}  // namespace Ksv
