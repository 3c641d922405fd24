#include "core/params/calibration_record.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/log/helper.h"
#include "core/text/text.h"

namespace Ksv {

namespace {

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    if (!out.empty()) out += ' ';
    out += v;
  }
  return out;
}

}  // namespace

bool coeffs_match(const std::vector<std::string>& written, const std::vector<std::string>& read) {
  if (read.size() < written.size()) return false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    float w = 0, r = 0;
    if (!str_to_float(written[i], w) || !str_to_float(read[i], r) || w != r) return false;
  }
  return true;
}

std::string iso8601_local(std::chrono::system_clock::time_point t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  // Offsets are within a day; the clamp keeps the text to its six characters.
  const long off = tm.tm_gmtoff / 60;
  const int minutes = static_cast<int>(std::min(off < 0 ? -off : off, 24L * 60 - 1));
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", off < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(buf) + zone;
}

std::string calibration_csv_line(const Write_record& r) {
  return csv_field(iso8601_local(r.time)) + ',' + u16_to_utf8(hex8(r.address)) + ',' +
         csv_field(u16_to_utf8(r.what)) + ',' + csv_field(joined(r.written)) + ',' +
         csv_field(joined(r.read_back)) + ',' + csv_field(r.outcome);
}

bool append_calibration_record(const std::filesystem::path& path, const Write_record& r) {
  std::error_code ec;
  const bool fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  std::string text;
  if (fresh) text = std::string(calibration_csv_header) + "\r\n";
  text += calibration_csv_line(r) + "\r\n";
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace Ksv
